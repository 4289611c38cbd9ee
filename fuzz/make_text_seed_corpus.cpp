// Writes the seed corpus of the replay text fuzz target: the text of a few replays (a .qfr, a
// .dava with odd x positions, GDR 1 with another writer's keys and buttons, GDR 2 with blocks and
// deaths) and a hand-edited text with comments and Windows line ends, one file each.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/replay_text.h"

namespace {

std::vector<std::string> seeds() {
  std::vector<ReplayDocument> documents(4);
  for (ReplayDocument& document : documents) {
    document.replay.frameInterval = 1.0f / 60;
    document.replay.speed = 1;
    document.replay.name = "Level é";
    for (int i = 0; i < 8; ++i) document.replay.inputs.push_back(makeInput(i * 5, i % 2 == 0, i % 3 != 0));
  }
  documents[0].format = ReplayFormat::FrameReplay;
  documents[1].format = ReplayFormat::PositionReplay;
  documents[1].replay.positionMode = true;
  const uint32_t odd[] = {0x80000000u, 0x7F800001u, 0xFFC00000u, 0x00000001u};
  for (size_t i = 0; i < documents[1].replay.inputs.size(); ++i)
    setFloatFromBits(documents[1].replay.inputs[i].xPosition, i < 4 ? odd[i] : 0x41280000u);
  documents[2].format = ReplayFormat::GdrJson;
  documents[2].gdr.extraKeys = {{"theirs", R"({"a":[1,2.5,null,"#x"]})"}};
  documents[2].otherInputs = {{1, 2, 0.0f, 2, false, true}, {4, 20, 0.0f, 3, true, false}};
  documents[2].inputExtras = {{0, R"({"theirs":1})"}};
  documents[3].format = ReplayFormat::Gdr2;
  documents[3].gdr.inputTag = "theirs";
  documents[3].gdr.deaths = {3, 9};
  documents[3].gdr.extension = {1, 2, 3};
  documents[3].inputExtras = {{1, "\x01\x02"}, {7, "abc"}};
  std::vector<std::string> texts;
  for (const ReplayDocument& document : documents) {
    std::string text;
    writeReplayText(document, [&](std::string_view piece) { text.append(piece); });
    texts.push_back(text);
  }
  texts.push_back(
      "\xEF\xBB\xBF# by hand\r\ndava-replay text 1\r\nformat qfr\r\nframe-interval 0.004166667 0x3C888889\r\n"
      "speed 1\r\n  +12 press 1 # a comment\r\n\t20 release 2\r\n");
  return texts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_text_seed_corpus FOLDER\n");
    return 2;
  }
  int number = 0;
  for (const std::string& text : seeds()) {
    const std::string path = std::string(argv[1]) + "/seed" + std::to_string(number++) + ".txt";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0) return 1;
  }
  return 0;
}
