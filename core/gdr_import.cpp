#include "core/gdr_import.h"

#include <cstdio>
#include <new>
#include <vector>

#include "files/replay_file_reader.h"
#include "gdr/gdr_codecs.h"

namespace {

struct GdrFile {
  const char* extension;
  GdrFormat format;
};
constexpr GdrFile gdrFiles[] = {
    {".gdr2", GdrFormat::Gdr2}, {".gdr", GdrFormat::Msgpack}, {".gdr.json", GdrFormat::Json}};

void consoleLine(const std::string& name, const char* extension, const std::string& text) {
  std::printf("Import: replays\\%s%s: %s\n", name.c_str(), extension, text.c_str());
  std::fflush(stdout);
}

}  // namespace

GdrImport importGdrReplay(const std::string& name) {
  GdrImport result;
  for (const GdrFile& file : gdrFiles) {
    try {
      std::vector<uint8_t> bytes;
      if (!readReplayFileBytes(name, file.extension, bytes)) continue;
      GdrReplay gdr = readGdr(bytes.data(), bytes.size(), file.format);
      if (const size_t others = gdr.otherInputs.size())
        consoleLine(name, file.extension,
                    std::to_string(others) + (others == 1 ? " input" : " inputs") +
                        " of buttons other than jump left out (the bot plays jump only)");
      result.replay = std::make_unique<Replay>(std::move(gdr.replay));
      result.replay->name = name.substr(0, name.rfind(file.extension));  // as the bot's own files
      return result;
    } catch (const GdrError& error) {
      consoleLine(name, file.extension, std::string("not imported: ") + error.what());
    } catch (const std::bad_alloc&) {
      consoleLine(name, file.extension, "not imported: too large for the memory left");
    }
    result.refused = true;
    return result;
  }
  return result;
}
