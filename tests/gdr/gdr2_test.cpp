// GDR 2: hand-made files, field by field, read and written; varints at their edges; deltas and
// the order of the two players; and what the reader refuses, with the byte where it is.
#include <bit>
#include <cstring>

#include "fuzz/fuzz_gdr_check.h"
#include "gdr/gdr2_layout.h"
#include "host/game_build.h"
#include "tests/gdr/gdr_test_support.h"

namespace {

// Two players, plain inputs, every header field set.
const Bytes plainFile = {
    'G',  'D',  'R',                                 // magic
    0x02,                                            // version 2
    0x00,                                            // input tag: "" (plain inputs)
    0x02, 'm',  'e',                                 // author "me"
    0x00,                                            // description ""
    0x3F, 0x80, 0x00, 0x00,                          // duration 1.0 (float, big-endian)
    0xBA, 0xAC, 0x01,                                // game version 22074 (2.2074, times 10000)
    0x40, 0x4E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // frame rate 60.0 (double, big-endian)
    0x05,                                            // seed 5
    0x00,                                            // coins 0
    0x01,                                            // ldm true
    0x00,                                            // platformer false
    0x03, 'b',  'o',  't',                           // bot name "bot"
    0x07,                                            // bot version 7
    0xAC, 0x02,                                      // level id 300
    0x01, 'L',                                       // level name "L"
    0x00,                                            // extension block: none
    0x02, 0x0A, 0x05,                                // 2 deaths: at 10, then 5 later at 15
    0x04,                                            // 4 inputs
    0x02,                                            // 2 of them player one's
    0x15,                                            // player one: 10 after 0, down (10 << 1 | 1)
    0x0A,                                            //   5 later (frame 15), up (5 << 1)
    0x19,                                            // player two: 12 after 0, down
    0x80, 0x01,                                      //   64 later (frame 76), up: 128 in two bytes
};

// Another writer's input tag, under which each input has an extension block of its own.
const Bytes taggedFile = {
    'G',  'D',  'R',  0x02,                          // magic, version 2
    0x05, 'o',  't',  'h',  'e',  'r',               // input tag "other"
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,        // author, description, duration 0, game version 0
    0x40, 0x4E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // frame rate 60.0
    0x00, 0x00, 0x00, 0x00,                          // seed, coins, ldm, platformer
    0x00, 0x00, 0x00, 0x00,                          // bot name, bot version, level id, level name
    0x00, 0x00,                                      // no extension, no deaths
    0x03, 0x02,                                      // 3 inputs, 2 of player one
    0x15, 0x02, 0xAA, 0xBB,                          // player one: frame 10, down; a block of 2 bytes
    0x0A, 0x00,                                      //   frame 15, up; an empty block
    0x19, 0x03, 0x01, 0x02, 0x03,                    // player two: frame 12, down; a block of 3 bytes
};

// Platformer inputs, whose buttons are left (2) and right (3) as well as jump (1).
const Bytes platformerFile = {
    'G',  'D',  'R',  0x02, 0x00,                    // magic, version 2, input tag ""
    0x00, 0x00,                                      // author, description
    0x00, 0x00, 0x00, 0x00,                          // duration 0
    0x00,                                            // game version 0
    0x40, 0x6E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // frame rate 240.0
    0x00, 0x00, 0x00,                                // seed, coins, ldm
    0x01,                                            // platformer true
    0x00, 0x00, 0x00, 0x00,                          // bot name, bot version, level id, level name
    0x00, 0x00,                                      // no extension, no deaths
    0x04, 0x03,                                      // 4 inputs, 3 of player one
    0x1D,                                            // player one: frame 3, left, down (3 << 3 | 2 << 1 | 1)
    0x03,                                            //   frame 3, jump, down (0 << 3 | 1 << 1 | 1)
    0x24,                                            //   frame 7, left, up (4 << 3 | 2 << 1)
    0x3F,                                            // player two: frame 7, right, down (7 << 3 | 3 << 1 | 1)
};

// A position replay of the bot: Dava's input tag with each input's x, Dava's extension block.
const Bytes positionFile = {
    'G',  'D',  'R',  0x02,                          // magic, version 2
    0x06, 'd',  'a',  'v',  'a',  '.',  'x',         // input tag "dava.x"
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,        // author, description, duration 0, game version 0
    0x40, 0x3E, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // frame rate 30.0: 1 / (2 x 1/60)
    0x00, 0x00, 0x00, 0x00,                          // seed, coins, ldm, platformer
    0x04, 'D',  'a',  'v',  'a',  0x01,              // bot "Dava", version 1
    0x00, 0x00,                                      // level id 0, name ""
    0x0D, 'd',  'a',  'v',  'a',  'd',               // extension block of 13 bytes: Dava's, a .dava file
    0x3C, 0x88, 0x88, 0x89,                          //   frame interval bits (1/60)
    0x40, 0x00, 0x00, 0x00,                          //   speed bits (2.0)
    0x00,                                            // no deaths
    0x02, 0x01,                                      // 2 inputs, 1 of player one
    0x01, 0x04, 0x42, 0xC9, 0x00, 0x00,              // player one: frame 0, down; x 100.5
    0x00, 0x04, 0x42, 0x49, 0x00, 0x00,              // player two: frame 0, up; x 50.25
};

struct Expected {
  int32_t frame;
  bool down, playerFlag;
};

void expectInputs(const Replay& replay, const std::vector<Expected>& expected) {
  ASSERT_EQ(replay.inputs.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("input " + std::to_string(i));
    EXPECT_EQ(replay.inputs[i].frame, expected[i].frame);
    EXPECT_EQ(replay.inputs[i].pressed, expected[i].down);
    EXPECT_EQ(replay.inputs[i].playerFlag, expected[i].playerFlag);
  }
}

TEST(Gdr2Test, ReadsEveryFieldAndMergesThePlayersByFrame) {
  const GdrReplay gdr = read(plainFile, GdrFormat::Gdr2);
  const GdrInfo& info = gdr.info;
  EXPECT_EQ(info.author, "me");
  EXPECT_EQ(info.description, "");
  EXPECT_EQ(info.duration, 1.0);
  EXPECT_EQ(info.gameVersion, 2.2074);
  EXPECT_EQ(info.frameRate, 60.0);
  EXPECT_EQ(info.seed, 5);
  EXPECT_EQ(info.coins, 0);
  EXPECT_TRUE(info.ldm);
  EXPECT_FALSE(info.platformer);
  EXPECT_EQ(info.botName, "bot");
  EXPECT_EQ(info.botVersion, "7");
  EXPECT_EQ(info.levelId, 300);
  EXPECT_EQ(info.levelName, "L");
  EXPECT_EQ(info.deaths, (std::vector<int64_t>{10, 15}));
  EXPECT_FALSE(gdr.exactHeader);
  EXPECT_EQ(gdr.replay.frameInterval, 1.0f / 60);
  EXPECT_EQ(gdr.replay.speed, 1.0f);
  EXPECT_EQ(gdr.replay.name, "L");
  EXPECT_TRUE(gdr.notes.empty());
  // Player one is the game's playerFlag true.
  expectInputs(gdr.replay, {{10, true, true}, {12, true, false}, {15, false, true}, {76, false, false}});
}

// GDR 2 keeps the game version times 10000 (22074 for 2.2074), GDR 1 the number itself.
TEST(Gdr2Test, TheGameVersionIsKeptTimes10000) {
  struct Case {
    const char* name;
    double version;
    Bytes varint;
    const char* json;  // as GDR 1 JSON writes it
  };
  const Case cases[] = {
      {"the game build the bot knows", 2.113, {0x8A, 0xA5, 0x01}, "2.113"},  // 21130
      {"a later build", 2.2074, {0xBA, 0xAC, 0x01}, "2.2074"},               // 22074
      {"none", 0, {0x00}, "0"},
  };
  constexpr size_t versionAt = 13;  // after magic to duration, as in plainFile
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GdrReplay gdr = read(plainFile, GdrFormat::Gdr2);
    gdr.info.gameVersion = c.version;
    const Bytes out = written(gdr, GdrFormat::Gdr2).bytes;
    EXPECT_EQ(Bytes(out.begin() + versionAt, out.begin() + versionAt + static_cast<long>(c.varint.size())), c.varint);
    const GdrReplay back = read(out, GdrFormat::Gdr2);
    EXPECT_EQ(back.info.gameVersion, c.version);
    const Bytes json = written(back, GdrFormat::Json).bytes;
    EXPECT_NE(std::string(json.begin(), json.end()).find(std::string("\"gameVersion\": ") + c.json + ",\n"),
              std::string::npos);
  }
}

TEST(Gdr2Test, WritingWhatWasReadGivesTheSameBytes) {
  for (const auto& [name, file] : {std::pair{"plain", plainFile},
                                   {"platformer", platformerFile},
                                   {"positions", positionFile},
                                   {"another writer's input tag", taggedFile}}) {
    SCOPED_TRACE(name);
    const Written out = written(read(file, GdrFormat::Gdr2), GdrFormat::Gdr2);
    EXPECT_EQ(out.bytes, file);
    EXPECT_TRUE(out.warnings.empty()) << out.warnings[0];
  }
}

TEST(Gdr2Test, PlatformerButtonsOtherThanJumpTravelBesideTheReplay) {
  const GdrReplay gdr = read(platformerFile, GdrFormat::Gdr2);
  expectInputs(gdr.replay, {{3, true, true}});
  ASSERT_EQ(gdr.otherInputs.size(), 3u);
  struct Other {
    uint32_t before;
    int32_t frame;
    uint8_t button;
    bool playerTwo, down;
  };
  const Other expected[] = {{0, 3, 2, false, true}, {1, 7, 2, false, false}, {1, 7, 3, true, true}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const GdrOtherInput& other = gdr.otherInputs[i];
    EXPECT_EQ(other.before, expected[i].before);
    EXPECT_EQ(other.frame, expected[i].frame);
    EXPECT_EQ(other.button, expected[i].button);
    EXPECT_EQ(other.playerTwo, expected[i].playerTwo);
    EXPECT_EQ(other.down, expected[i].down);
  }
}

TEST(Gdr2Test, PositionReplayKeepsItsXAndExactHeader) {
  const GdrReplay gdr = read(positionFile, GdrFormat::Gdr2);
  EXPECT_TRUE(gdr.replay.positionMode);
  EXPECT_TRUE(gdr.exactHeader);
  EXPECT_EQ(gdr.replay.frameInterval, 1.0f / 60);
  EXPECT_EQ(gdr.replay.speed, 2.0f);
  // Merged by x: player two's 50.25 comes first.
  ASSERT_EQ(gdr.replay.inputs.size(), 2u);
  EXPECT_EQ(gdr.replay.inputs[0].xPosition, 50.25f);
  EXPECT_FALSE(gdr.replay.inputs[0].playerFlag);
  EXPECT_EQ(gdr.replay.inputs[1].xPosition, 100.5f);
}

// The seed is a 64-bit varint of its two's complement; its bytes sit at a known place.
TEST(Gdr2Test, VarintsAtTheirEdges) {
  struct Case {
    const char* name;
    int64_t seed;
    Bytes varint;
  };
  const Case cases[] = {
      {"zero", 0, {0x00}},
      {"one byte's largest", 127, {0x7F}},
      {"two bytes' smallest", 128, {0x80, 0x01}},
      {"two bytes' largest", 16383, {0xFF, 0x7F}},
      {"three bytes' smallest", 16384, {0x80, 0x80, 0x01}},
      {"the largest signed", INT64_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"minus one: ten bytes", -1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
      {"the smallest signed", INT64_MIN, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}},
  };
  constexpr size_t seedAt = 24;  // after magic to frame rate, as in plainFile
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GdrReplay gdr = read(plainFile, GdrFormat::Gdr2);
    gdr.info.seed = c.seed;
    const Bytes out = written(gdr, GdrFormat::Gdr2).bytes;
    EXPECT_EQ(Bytes(out.begin() + seedAt, out.begin() + seedAt + static_cast<long>(c.varint.size())), c.varint);
    EXPECT_EQ(read(out, GdrFormat::Gdr2).info.seed, c.seed);
  }
}

// A copy of plainFile with `replacement` in place of `length` bytes at `at`.
Bytes plainWith(size_t at, size_t length, const Bytes& replacement) {
  Bytes file = plainFile;
  file.erase(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + length));
  file.insert(file.begin() + static_cast<long>(at), replacement.begin(), replacement.end());
  return file;
}

TEST(Gdr2Test, BrokenFilesAreRefusedWithTheOffset) {
  Bytes elevenBytes(10, 0x80);
  elevenBytes.push_back(0x01);
  Bytes overflow(9, 0xFF);
  overflow.push_back(0x02);               // bit 64 and above
  Bytes longString = {0x80, 0x80, 0x04};  // 65536, one byte more than a string holds
  longString.resize(longString.size() + 65536, 'a');
  struct Case {
    const char* name;
    Bytes bytes;
    const char* error;
  };
  const Case cases[] = {
      {"another magic", plainWith(0, 3, bytesOf("GDX")), "not a GDR 2 file: it does not begin with \"GDR\""},
      {"version 1", plainWith(3, 1, {0x01}), "GDR version 1; this reader knows version 2"},
      {"a varint of 11 bytes", plainWith(24, 1, elevenBytes), "the seed at byte 24 is a varint longer than 10 bytes"},
      {"a varint past 64 bits", plainWith(24, 1, overflow), "the seed at byte 24 does not fit 64 bits"},
      {"a string past the end", plainWith(5, 3, {0x7F, 'm'}),
       "the author at byte 6: its length 127 runs past the end of the data (47 bytes)"},
      {"a string too long", plainWith(5, 3, longString),
       "the author at byte 5 is 65536 bytes long; a string holds at most 65535"},
      {"an extension past the end", plainWith(37, 1, {0x40}),
       "the extension block at byte 38: its length 64 runs past the end of the data (48 bytes)"},
      {"more of player one than there is", plainWith(42, 1, {0x05}), "the data ends inside input 4, at byte 48"},
      {"a frame past 32 bits", plainWith(43, 1, {0xFE, 0xFF, 0xFF, 0xFF, 0x1F}),
       "input 0: its frame does not fit 32 bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readError(c.bytes, GdrFormat::Gdr2), c.error);
  }
}

// Readers read inputs until the data ends: a cut file reads only when the cut falls right after
// one of player two's inputs, and then says it holds fewer inputs than it counts.
TEST(Gdr2Test, AFileCutAtAnyLengthIsRefusedOrReadsFewerInputs) {
  constexpr size_t playerTwoAt = 45, secondOfPlayerTwoAt = 46;  // where its inputs begin
  for (size_t length = 0; length < plainFile.size(); ++length) {
    SCOPED_TRACE(length);
    const Bytes cut(plainFile.begin(), plainFile.begin() + static_cast<long>(length));
    if (length == playerTwoAt || length == secondOfPlayerTwoAt) {
      const GdrReplay gdr = read(cut, GdrFormat::Gdr2);
      EXPECT_EQ(gdr.replay.inputs.size(), length - 43);
      ASSERT_EQ(gdr.notes.size(), 1u);
      EXPECT_EQ(gdr.notes[0], "the file says it holds 4 inputs but holds " + std::to_string(length - 43));
      continue;
    }
    const std::string error = readError(cut, GdrFormat::Gdr2);
    if (length < 3)
      EXPECT_EQ(error, "not a GDR 2 file: it does not begin with \"GDR\"");
    else
      EXPECT_NE(error.find("at byte"), std::string::npos) << error;
  }
}

TEST(Gdr2Test, EachPlayerIsWrittenInFrameOrderAndTheWriterSaysWhatItChanged) {
  struct Case {
    const char* name;
    std::vector<Input> inputs;
    std::vector<std::string> warnings;
    std::vector<Expected> readBack;
  };
  const Case cases[] = {
      {"in order",
       {makeInput(1, true, true), makeInput(2, true, false), makeInput(5, false, true)},
       {},
       {{1, true, true}, {2, true, false}, {5, false, true}}},
      {"a player out of order",
       {makeInput(9, true, true), makeInput(4, false, true), makeInput(6, true, false)},
       {"1 input of player 1 out of frame order: written sorted by frame"},
       {{4, false, true}, {6, true, false}, {9, true, true}}},
      {"both players at one frame, player two first",
       {makeInput(3, true, false), makeInput(3, true, true)},
       {"the two players' inputs will read back in another order: GDR 2 keeps each player's inputs apart, and they are "
        "merged by frame"},
       {{3, true, true}, {3, true, false}}},
      {"a negative frame",
       {makeInput(-2, true, true), makeInput(0, false, true)},
       {"1 input at negative frames left out: GDR 2 counts frames from 0"},
       {{0, false, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Written out = written(gdrFromReplay(frameReplay(c.inputs), gameBuildVersion), GdrFormat::Gdr2);
    EXPECT_EQ(out.warnings, c.warnings);
    expectInputs(read(out.bytes, GdrFormat::Gdr2).replay, c.readBack);
  }
}

// Every replay of up to 5 inputs at frames 0 to 2, each player's in frame order: the writer
// warns of another order exactly when reading gives the inputs back in an order other than
// theirs.
TEST(Gdr2Test, TheWriterWarnsOfAnotherOrderExactlyWhenReadingGivesOne) {
  const std::string warning =
      "the two players' inputs will read back in another order: GDR 2 keeps each player's inputs apart, and they are "
      "merged by frame";
  for (size_t length = 0; length <= 5; ++length) {
    size_t combinations = 1;
    for (size_t i = 0; i < length; ++i) combinations *= 6;
    for (size_t code = 0; code < combinations; ++code) {
      std::vector<Input> inputs;
      int32_t last[2] = {0, 0};
      bool inFrameOrder = true;
      for (size_t i = 0, rest = code; i < length; ++i, rest /= 6) {
        const int32_t frame = static_cast<int32_t>(rest % 3);
        const bool playerOne = rest / 3 % 2 == 0;
        inFrameOrder = inFrameOrder && frame >= last[playerOne];
        last[playerOne] = frame;
        inputs.push_back(makeInput(frame, i % 2 == 0, playerOne));
      }
      if (!inFrameOrder) continue;
      const Written out = written(gdrFromReplay(frameReplay(inputs), gameBuildVersion), GdrFormat::Gdr2);
      const Replay back = read(out.bytes, GdrFormat::Gdr2).replay;
      ASSERT_EQ(back.inputs.size(), inputs.size());
      bool sameOrder = true;
      for (size_t i = 0; i < inputs.size(); ++i)
        sameOrder = sameOrder && back.inputs[i].frame == inputs[i].frame &&
                    back.inputs[i].playerFlag == inputs[i].playerFlag && back.inputs[i].pressed == inputs[i].pressed;
      EXPECT_EQ(out.warnings, sameOrder ? GdrWarnings{} : GdrWarnings{warning})
          << "inputs " << length << ", code " << code;
    }
  }
}

// What only one GDR version can hold is left out of the other, with a warning.
TEST(Gdr2Test, WhatTheOtherVersionCannotHoldIsSaid) {
  GdrReplay fromGdr2 = read(plainFile, GdrFormat::Gdr2);
  fromGdr2.info.extension = {1, 2, 3};
  EXPECT_EQ(written(fromGdr2, GdrFormat::Json).warnings,
            (GdrWarnings{"another bot's GDR 2 extension block (3 bytes) left out: GDR 1 has no place for it",
                         "2 deaths left out: GDR 1 has no place for them"}));
  const Written back = written(fromGdr2, GdrFormat::Gdr2);
  EXPECT_EQ(read(back.bytes, GdrFormat::Gdr2).info.extension, (Bytes{1, 2, 3}));
  const GdrReplay fromGdr1 = read(bytesOf(R"({"theirs": 1, "more": {}, "inputs": [
      {"frame": 1, "down": true, "a": 1}, {"frame": 2, "down": false}, {"frame": 3, "down": true, "b": [], "a": 2}]})"),
                                  GdrFormat::Json);
  EXPECT_EQ(written(fromGdr1, GdrFormat::Gdr2).warnings,
            (GdrWarnings{"2 keys of another writer left out (\"theirs\", \"more\"): GDR 2 has no place for them",
                         "2 inputs' keys of another writer (\"a\", \"b\") left out: GDR 2 has no place for them"}));
}

// Another writer's input tag and its inputs' blocks stay with their inputs, which are merged by
// frame; GDR 1 has no place for them, and says so.
TEST(Gdr2Test, AnotherWritersInputBlocksStayWithTheirInputs) {
  const GdrReplay gdr = read(taggedFile, GdrFormat::Gdr2);
  EXPECT_TRUE(gdr.notes.empty());
  EXPECT_EQ(gdr.info.inputTag, "other");
  expectInputs(gdr.replay, {{10, true, true}, {12, true, false}, {15, false, true}});
  ASSERT_EQ(gdr.inputExtras.size(), 2u);
  EXPECT_EQ(gdr.inputExtras[0].input, 0u);
  EXPECT_EQ(gdr.inputExtras[0].data, "\xAA\xBB");
  EXPECT_EQ(gdr.inputExtras[1].input, 1u);
  EXPECT_EQ(gdr.inputExtras[1].data, "\x01\x02\x03");
  for (const GdrFormat format : {GdrFormat::Json, GdrFormat::Msgpack})
    EXPECT_EQ(written(gdr, format).warnings,
              (GdrWarnings{"2 inputs' extension blocks under another writer's input tag \"other\" (5 bytes) left out: "
                           "GDR 1 has no place for them"}));
}

// Which reader serves a file: runs of plain inputs of jump alone, Dava's frame replays among them,
// take the plain merge, every input by hand; inputs with blocks or buttons, and a varint longer
// than a frame needs, the general merge. The general merge alone, the agreement test's reference,
// never takes the plain one.
TEST(Gdr2Test, PlainInputsAreReadByTheFastReader) {
  constexpr size_t playerOneAt = 43;  // in plainFile, player one's first input
  const Bytes davaFrames =
      written(gdrFromReplay(frameReplay({makeInput(3, true, true), makeInput(9, false, false)}), gameBuildVersion),
              GdrFormat::Gdr2)
          .bytes;
  const struct {
    const char* name;
    Bytes bytes;
    bool fastReader;
    size_t inputsByHand;
  } cases[] = {
      {"two players", plainFile, true, 4},
      {"Dava's frame replay", davaFrames, true, 2},
      {"a delta of five bytes", plainWith(playerOneAt, 1, {0x95, 0x80, 0x80, 0x80, 0x00}), true, 4},
      {"another writer's input tag", taggedFile, false, 0},
      {"platformer buttons", platformerFile, false, 0},
      {"Dava's position replay", positionFile, false, 0},
      {"a delta of six bytes", plainWith(playerOneAt, 1, {0x95, 0x80, 0x80, 0x80, 0x80, 0x00}), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const GdrReplay gdr = read(c.bytes, GdrFormat::Gdr2);
    EXPECT_EQ(gdr.readBy.fastReader, c.fastReader);
    EXPECT_EQ(gdr.readBy.inputsByHand, c.inputsByHand);
    const GdrReplay general = readGdr2(c.bytes.data(), c.bytes.size(), false);
    EXPECT_FALSE(general.readBy.fastReader);
    EXPECT_EQ(general.readBy.inputsByHand, 0u);
  }
}

// Plain inputs of jump alone have a merge of their own; it must read every file as the general
// merge does: the same replay, or the same refusal.
TEST(Gdr2Test, ThePlainInputsMergeReadsAsTheGeneralMerge) {
  constexpr size_t countsAt = 41, playerOneAt = 43;  // in plainFile: 4 inputs, 2 of player one; their inputs
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"two players", plainFile},
      {"the same frame for both players", plainWith(playerOneAt, 4, {0x19, 0x00, 0x19, 0x01})},
      {"a delta of five bytes", plainWith(playerOneAt, 1, {0xFE, 0xFF, 0xFF, 0xFF, 0x0F})},
      {"a delta of six bytes", plainWith(playerOneAt, 1, {0x80, 0x80, 0x80, 0x80, 0x80, 0x00})},
      {"the last frame 32 bits hold", plainWith(playerOneAt, 2, {0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 0x00})},
      {"a frame past 32 bits", plainWith(playerOneAt, 2, {0xFE, 0xFF, 0xFF, 0xFF, 0x0F, 0x02})},
      {"a varint of 11 bytes",
       plainWith(playerOneAt + 2, 1, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01})},
      {"all of player one", plainWith(countsAt, 2, {0x04, 0x04})},
      {"all of player two", plainWith(countsAt, 2, {0x04, 0x00})},
      {"more of player one than there is", plainWith(countsAt, 2, {0x04, 0x05})},
      {"fewer inputs counted than there are", plainWith(countsAt, 1, {0x01})},
      {"more inputs counted than there are", plainWith(countsAt, 1, {0x7F})},
      {"no inputs", Bytes(plainFile.begin(), plainFile.begin() + countsAt)},
      {"the data ending inside a varint", plainWith(plainFile.size() - 1, 1, {0x80})},
  };
  const auto expectSameReading = [](const Bytes& bytes) {
    EXPECT_TRUE(plainRunsReadAsTheGeneralMerge(bytes.data(), bytes.size()));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectSameReading(c.bytes);
  }
  for (size_t length = 0; length <= plainFile.size(); ++length) {
    SCOPED_TRACE(length);
    expectSameReading(Bytes(plainFile.begin(), plainFile.begin() + static_cast<long>(length)));
  }
}

}  // namespace
