/*
 * Reads a replay file's bytes, decodes them as GDR and hands the result over as a new Replay named
 * after the file. A reader that fails without a reason gives an empty result in silence, while a
 * stated reason, a decoding error or a lack of memory is reported and marks the result refused.
 */
#include "core/gdr_import.h"

#include <new>
#include <vector>

#include "core/status_line.h"
#include "files/replay_file_reader.h"
#include "host/console_line.h"

GdrImport importGdrReplay(const std::string& name, const char* extension, GdrFormat format) {
  GdrImport result;
  // What the console is told about the file: "Import: replays\NAME: TEXT"; a refusal is the
  // status line's too.
  const auto tell = [&](const std::string& text) {
    consoleLine("Import: replays\\%s%s: %s", name.c_str(), extension, text.c_str());
  };
  const auto refuse = [&](const std::string& text) {
    sayFailed("Import: replays\\%s%s: %s", name.c_str(), extension, text.c_str());
  };
  try {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!readReplayFileBytes(name, extension, bytes, &why)) {
      // With no reason given, `replay` stays null and `refused` false, which the caller can tell
      // from a refusal.
      result.refused = !why.empty();
      if (result.refused) refuse("not read: " + why);
      return result;
    }
    GdrReplay gdr = readGdr(bytes.data(), bytes.size(), format);
    if (const size_t others = gdr.otherInputs.size())
      tell(std::to_string(others) + (others == 1 ? " input" : " inputs") +
           " of buttons other than jump left out (the bot plays jump only)");
    result.replay = std::make_unique<Replay>(std::move(gdr.replay));
    result.replay->name = name;
    return result;
  } catch (const GdrError& error) {
    refuse(std::string("not imported: ") + error.what());
  } catch (const std::bad_alloc&) {
    refuse("not imported: too large for the memory left");
  }
  result.refused = true;
  return result;
}
