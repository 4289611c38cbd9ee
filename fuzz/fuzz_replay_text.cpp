// libFuzzer target: the replay text reader. Whatever the bytes, it reads a replay or throws
// std::runtime_error; and the text written of a replay it read reads back as the same replay,
// which writes that same text again.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tools/replay_text.h"

namespace {

std::string textOf(const ReplayDocument& document) {
  std::string text;
  writeReplayText(document, [&](std::string_view piece) { text.append(piece); });
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ReplayDocument document;
  try {
    document = readReplayText("fuzz.txt", bytes);
  } catch (const std::runtime_error&) {
    return 0;
  }
  const std::string text = textOf(document);
  try {
    if (textOf(readReplayText("fuzz.txt", text)) == text) return 0;
    std::fprintf(stderr, "replay text fuzz check failed: the text of a text read does not read back as itself\n");
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "replay text fuzz check failed: the text of a text read is refused: %s\n", error.what());
  }
  std::abort();
}
