#include "core/gdr_import.h"

#include <cstdio>
#include <new>
#include <vector>

#include "files/replay_file_reader.h"

namespace {

void consoleLine(const std::string& name, const char* extension, const std::string& text) {
  std::printf("Import: replays\\%s%s: %s\n", name.c_str(), extension, text.c_str());
  std::fflush(stdout);
}

}  // namespace

GdrImport importGdrReplay(const std::string& name, const char* extension, GdrFormat format) {
  GdrImport result;
  try {
    std::vector<uint8_t> bytes;
    if (!readReplayFileBytes(name, extension, bytes)) return result;
    GdrReplay gdr = readGdr(bytes.data(), bytes.size(), format);
    if (const size_t others = gdr.otherInputs.size())
      consoleLine(name, extension,
                  std::to_string(others) + (others == 1 ? " input" : " inputs") +
                      " of buttons other than jump left out (the bot plays jump only)");
    result.replay = std::make_unique<Replay>(std::move(gdr.replay));
    result.replay->name = name;
    return result;
  } catch (const GdrError& error) {
    consoleLine(name, extension, std::string("not imported: ") + error.what());
  } catch (const std::bad_alloc&) {
    consoleLine(name, extension, "not imported: too large for the memory left");
  }
  result.refused = true;
  return result;
}
