// Writes the seed corpus of the GDR fuzz targets: the same few replays (frames, positions, other
// buttons, another writer's keys, another writer's data in inputs) as GDR 1 JSON, GDR 1
// MessagePack and GDR 2, one directory each.
#include <cstdio>
#include <string>
#include <vector>

#include "gdr/gdr_codecs.h"
#include "host/game_build.h"

namespace {

// Builds six replays, each reaching a different part of the formats. The later ones start from
// copies of frames, so a change to frames changes them as well.
std::vector<GdrReplay> seeds() {
  Replay frames;
  frames.frameInterval = 1.0f / 60.0f;
  frames.speed = 1.0f;
  frames.name = "Level";
  // Frames run 0, 5, 10 up to 55; even i are presses, and the third argument is false at each
  // multiple of 3.
  for (int i = 0; i < 12; ++i) frames.inputs.push_back(makeInput(i * 5, i % 2 == 0, i % 3 != 0));
  Replay positions = frames;
  positions.positionMode = true;
  // The frame numbers stay in place beside the positions: input 3 has frame 15 and so x 157.5,
  // which a float holds exactly.
  for (Input& input : positions.inputs) input.xPosition = static_cast<float>(input.frame) * 10.5f;
  GdrReplay platformer = gdrFromReplay(frames, gameBuildVersion);
  // The first number is the index in inputs that the button goes before. Frame 2 lies between
  // input 0 (frame 0) and input 1 (frame 5), hence 1; frame 20 goes ahead of input 4, which has
  // the same frame.
  platformer.otherInputs = {{1, 2, 0.0f, 2, false, true}, {4, 20, 0.0f, 3, true, false}};
  platformer.info.platformer = true;
  GdrReplay other = gdrFromReplay(Replay{}, gameBuildVersion);
  // The GDR 1 reader fills info.exact only from a "dava" object, so clearing it makes the seed
  // resemble a file by another writer.
  other.info.exact.reset();
  other.info.extraKeys = {{"theirs", R"({"a": [1, 2.5, null, "x"]})"}};
  other.info.deaths = {3, 9};
  GdrReplay inputKeys = gdrFromReplay(frames, gameBuildVersion);  // GDR 1 keeps them
  inputKeys.info.exact.reset();
  inputKeys.inputExtras = {{0, R"({"theirs":1,"x":[2.5]})"}, {5, R"({"q":{"r":null,"s":"t"}})"}};
  GdrReplay inputBlocks = gdrFromReplay(frames, gameBuildVersion);  // GDR 2 keeps them
  inputBlocks.info.exact.reset();
  inputBlocks.info.inputTag = "theirs";
  inputBlocks.inputExtras = {{1, "\x01\x02"}, {7, "abc"}};
  return {gdrFromReplay(frames, gameBuildVersion),
          gdrFromReplay(positions, gameBuildVersion),
          platformer,
          other,
          inputKeys,
          inputBlocks};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s JSON_DIRECTORY MSGPACK_DIRECTORY GDR2_DIRECTORY\n", argv[0]);
    return 2;
  }
  // The order must match the order of the directories on the command line, since formats[d] is
  // written to argv[d + 1].
  const GdrFormat formats[] = {GdrFormat::Json, GdrFormat::Msgpack, GdrFormat::Gdr2};
  const std::vector<GdrReplay> all = seeds();
  for (int d = 0; d < 3; ++d)
    for (size_t i = 0; i < all.size(); ++i) {
      const std::string path = std::string(argv[d + 1]) + "/seed" + std::to_string(i);
      // Binary mode matters on Windows, where text mode would turn each 0x0A byte of MessagePack
      // or GDR 2 into two bytes. The directories must exist already, as fopen creates none.
      std::FILE* file = std::fopen(path.c_str(), "wb");
      if (!file) {
        std::perror(path.c_str());
        return 1;
      }
      GdrWarnings warnings;
      writeGdr(all[i], formats[d],
               {[](void* context, const char* data, size_t size) {
                  std::fwrite(data, 1, size, static_cast<std::FILE*>(context));
                },
                file},
               warnings);
      // The sink ignores what fwrite returns; a failed write shows up in the stream's error flag,
      // and one that fails only when the buffer is flushed shows up in fclose.
      if (std::ferror(file) || std::fclose(file) != 0) {
        std::perror(path.c_str());
        return 1;
      }
    }
  return 0;
}
