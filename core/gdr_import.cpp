#include "core/gdr_import.h"

#include <new>
#include <vector>

#include "core/import_line.h"
#include "files/replay_file_reader.h"

GdrImport importGdrReplay(const std::string& name, const char* extension, GdrFormat format) {
  GdrImport result;
  try {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!readReplayFileBytes(name, extension, bytes, &why)) {
      result.refused = !why.empty();
      if (result.refused) importLine(name, extension, "not read: " + why);
      return result;
    }
    GdrReplay gdr = readGdr(bytes.data(), bytes.size(), format);
    if (const size_t others = gdr.otherInputs.size())
      importLine(name, extension,
                 std::to_string(others) + (others == 1 ? " input" : " inputs") +
                     " of buttons other than jump left out (the bot plays jump only)");
    result.replay = std::make_unique<Replay>(std::move(gdr.replay));
    result.replay->name = name;
    return result;
  } catch (const GdrError& error) {
    importLine(name, extension, std::string("not imported: ") + error.what());
  } catch (const std::bad_alloc&) {
    importLine(name, extension, "not imported: too large for the memory left");
  }
  result.refused = true;
  return result;
}
