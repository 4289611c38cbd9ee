// The byte layout of both replay formats, without any file system.
#include "replay/replay_codec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the eight bytes both formats begin with: the frame interval as a 32-bit float, then the
// speed. The floats are copied as they lie in memory, so they match the byte literals in these
// tests only on a little-endian machine.
Bytes header(float frameInterval, float speed) {
  Bytes bytes(8);
  std::memcpy(bytes.data(), &frameInterval, 4);
  std::memcpy(bytes.data() + 4, &speed, 4);
  return bytes;
}

// Takes its first argument by value, so a shared constant such as sixtyFpsPressAt120 can be
// extended without being changed.
Bytes concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Decoding from a vector of exactly the file's size lets ASan catch any read past the bytes.
std::unique_ptr<Replay> decodeFrame(const Bytes& bytes) { return decodeFrameReplay(bytes.data(), bytes.size()); }
std::unique_ptr<Replay> decodePosition(const Bytes& bytes) { return decodePositionReplay(bytes.data(), bytes.size()); }

// Read in little-endian order: 0x3C888889 is 1/60 as a float, 0x3F800000 is 1.0, 0x78 is frame
// 120, and the digits '1' and '0' are the pressed and player flags. That makes 8 bytes of header
// and 6 of record.
const Bytes sixtyFpsPressAt120 = {0x89, 0x88, 0x88, 0x3C, 0x00, 0x00, 0x80, 0x3F, 0x78, 0x00, 0x00, 0x00, 0x31, 0x30};

TEST(FrameReplayCodec, WritesThePressAtFrame120AsTheFourteenDocumentedBytes) {
  Replay replay;
  replay.frameInterval = 1.0f / 60.0f;
  replay.speed = 1.0f;
  // The name is set so that the comparison below also proves that it adds no bytes to the file.
  replay.name = "not stored";
  replay.inputs.push_back(makeInput(120, true, false));
  EXPECT_EQ(encodeFrameReplay(replay), sixtyFpsPressAt120);
}

TEST(FrameReplayCodec, ReadsTheFourteenDocumentedBytesBack) {
  auto replay = decodeFrame(sixtyFpsPressAt120);
  ASSERT_NE(replay, nullptr);
  // The bits are compared, so an interval that is off by a single rounding step fails.
  EXPECT_EQ(std::bit_cast<uint32_t>(replay->frameInterval), 0x3C888889u);
  EXPECT_EQ(replay->speed, 1.0f);
  EXPECT_FALSE(replay->positionMode);
  // What the format does not hold must come back as fixed values: an empty name here, and below a
  // position of 0 and a reserved field of 1.
  EXPECT_EQ(replay->name, "");
  ASSERT_EQ(replay->inputs.size(), 1u);
  const Input& input = replay->inputs[0];
  EXPECT_EQ(input.frame, 120);
  EXPECT_TRUE(input.pressed);
  EXPECT_FALSE(input.playerFlag);
  EXPECT_EQ(input.xPosition, 0.0f);
  EXPECT_EQ(input.reserved, 1);
}

TEST(FrameReplayCodec, WritesRecordsInListOrderWithFramesAsStoredAndFlagsAsDigits) {
  Replay replay;
  // The frames are out of order on purpose: the encoder must neither sort them nor reject a
  // negative one. Frame -1 is written in two's complement, as four 0xFF bytes.
  replay.inputs = {makeInput(5, false, true), makeInput(-1, true, true), makeInput(2, false, false)};
  const Bytes expected = concat(header(0.0f, 0.0f), {0x05, 0x00, 0x00, 0x00, '0', '1',  //
                                                     0xFF, 0xFF, 0xFF, 0xFF, '1', '1',  //
                                                     0x02, 0x00, 0x00, 0x00, '0', '0'});
  EXPECT_EQ(encodeFrameReplay(replay), expected);
}

TEST(FrameReplayCodec, AReplayWithoutInputsIsJustTheHeaderAndReadsAsNothing) {
  Replay replay;
  replay.frameInterval = 0.25f;
  replay.speed = 2.0f;
  const Bytes bytes = encodeFrameReplay(replay);
  EXPECT_EQ(bytes, header(0.25f, 2.0f));
  // Encoding and decoding are not symmetric here: the encoder writes the 8 bytes of the header,
  // but both decoders return null unless at least one whole record follows. A caller cannot tell
  // such a replay from a broken file.
  EXPECT_EQ(decodeFrame(bytes), nullptr);
  EXPECT_EQ(decodePosition(bytes), nullptr);
}

// Written in pieces through buffers of any size from 8 bytes on, a Replay gives exactly the
// bytes of the whole encoding: the header first, then only whole records per piece.
TEST(FrameReplayCodec, WritingInPiecesGivesTheSameBytesAsOneEncoding) {
  Replay replay;
  replay.frameInterval = 0.125f;
  replay.speed = 3.0f;
  // 37 records of 6 bytes and the header make 230 bytes, with frames from -5 to 35995 and both
  // flags varying.
  for (int i = 0; i < 37; ++i) replay.inputs.push_back(makeInput(i * 1000 - 5, i % 2 == 0, i % 5 == 0));
  const Bytes whole = encodeFrameReplay(replay);
  // The sizes lie around the places where a piece can end: 8 holds the header alone, 13 is one
  // byte short of a record after it, 14 fits both exactly, 15 leaves a byte unused, and 230 holds
  // the whole encoding. At 8, each later call has room for a single record.
  for (size_t capacity : {8u, 13u, 14u, 15u, 20u, 64u, 230u, 1000u}) {
    SCOPED_TRACE(testing::Message() << "buffers of " << capacity << " bytes");
    FrameReplayWriter writer{&replay};
    Bytes pieces, buffer(capacity);
    // The writer remembers between calls how far it has come, so the same buffer can be reused
    // once its bytes are copied out. A result of 0 ends the loop.
    while (const size_t produced = writeFrameReplayPart(writer, buffer.data(), buffer.size())) {
      ASSERT_LE(produced, capacity);
      // The first piece also carries the 8 bytes of the header, which are taken off before
      // checking for a multiple of 6. With 20 bytes of room, for example, a first piece of 20
      // leaves 12, which is two records.
      ASSERT_EQ((pieces.empty() ? produced - 8 : produced) % 6, 0u) << "only whole records";
      pieces.insert(pieces.end(), buffer.begin(), buffer.begin() + static_cast<long>(produced));
    }
    EXPECT_EQ(pieces, whole);
  }
  FrameReplayWriter writer{&replay};
  Bytes tooSmall(7);
  // A buffer that cannot take the header gives 0, the same result as a finished replay, so a
  // caller must offer at least 8 bytes. The header stays marked as unwritten.
  EXPECT_EQ(writeFrameReplayPart(writer, tooSmall.data(), tooSmall.size()), 0u);
  EXPECT_FALSE(writer.headerWritten);
}

// Any flag byte other than "0" reads as true, in both formats.
TEST(ReplayCodec, FlagBytesOtherThanZeroDigitReadAsTrue) {
  struct Row {
    const char* what;
    uint8_t pressedByte, playerByte;
    bool pressed, playerFlag;
  } rows[] = {
      {"pressed by player two", '1', '0', true, false},
      {"released by player one", '0', '1', false, true},
      {"both digits zero", '0', '0', false, false},
      {"both digits one", '1', '1', true, true},
      {"zero bytes are not the digit zero", 0x00, 0x00, true, true},
      {"letters read as true", 't', 'f', true, true},
      {"a high byte reads as true", 0xFF, '0', true, false},
      {"the digit one given as its code", '0', 0x30 + 1, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.what << ": flag bytes " << int(row.pressedByte) << " "
                                    << int(row.playerByte));
    // One set of bytes serves both decoders: the four bytes before the flags are frame 7 to one
    // and a tiny float position to the other, and neither value is checked here.
    const Bytes bytes = concat(header(1.0f, 1.0f), {0x07, 0x00, 0x00, 0x00, row.pressedByte, row.playerByte});
    std::unique_ptr<Replay> replays[] = {decodeFrame(bytes), decodePosition(bytes)};
    for (const auto& replay : replays) {
      ASSERT_NE(replay, nullptr);
      ASSERT_EQ(replay->inputs.size(), 1u);
      EXPECT_EQ(replay->inputs[0].pressed, row.pressed);
      EXPECT_EQ(replay->inputs[0].playerFlag, row.playerFlag);
    }
  }
}

TEST(PositionReplayCodec, ReadsTheRecordAt1234Point5AsAPressOfPlayerTwoAtFrameZero) {
  // 0x449A5000, stored low byte first, is the float 1234.5. It takes the four bytes where the
  // other format keeps the frame, which is why the frame reads as 0 below.
  const Bytes bytes = concat(header(1.0f / 240.0f, 0.5f), {0x00, 0x50, 0x9A, 0x44, 0x31, 0x31});
  auto replay = decodePosition(bytes);
  ASSERT_NE(replay, nullptr);
  EXPECT_TRUE(replay->positionMode);
  EXPECT_EQ(replay->frameInterval, 1.0f / 240.0f);
  EXPECT_EQ(replay->speed, 0.5f);
  ASSERT_EQ(replay->inputs.size(), 1u);
  const Input& input = replay->inputs[0];
  EXPECT_EQ(input.xPosition, 1234.5f);
  EXPECT_EQ(input.frame, 0);
  EXPECT_TRUE(input.pressed);
  EXPECT_TRUE(input.playerFlag);
  EXPECT_EQ(input.reserved, 1);
}

// Plain comparison would not do here: a NaN is unequal even to itself, and -0.0 equals 0.0.
// Comparing bits also shows that the NaN's lowest payload bit survives.
TEST(PositionReplayCodec, KeepsNaNAndInfinitePositionsBitForBit) {
  const Bytes bytes = concat(header(-0.0f, INFINITY), {0x01, 0x00, 0xC0, 0x7F, '0', '0',    // a NaN
                                                       0x00, 0x00, 0x80, 0xFF, '1', '0'});  // -inf
  auto replay = decodePosition(bytes);
  ASSERT_NE(replay, nullptr);
  EXPECT_EQ(std::bit_cast<uint32_t>(replay->frameInterval), 0x80000000u);
  EXPECT_EQ(std::bit_cast<uint32_t>(replay->speed), 0x7F800000u);
  ASSERT_EQ(replay->inputs.size(), 2u);
  EXPECT_EQ(std::bit_cast<uint32_t>(replay->inputs[0].xPosition), 0x7FC00001u);
  EXPECT_EQ(std::bit_cast<uint32_t>(replay->inputs[1].xPosition), 0xFF800000u);
}

// Only whole records count: a tail of 1 to 5 bytes is dropped, and a file without a whole
// record reads as nothing.
TEST(ReplayCodec, CountsOnlyWholeRecordsAndDropsAPartialTail) {
  // The expected count is (size - 8) / 6 rounded down: 25 bytes leave 17 after the header, which
  // is two records and 5 bytes over. Sizes below 8 need their own care, since an unsigned
  // subtraction would wrap to a huge count.
  struct Row {
    const char* what;
    size_t size;
    size_t inputs;  // 0: nothing is returned
  } rows[] = {
      {"empty file", 0, 0},
      {"one byte", 1, 0},
      {"part of the header", 7, 0},
      {"the header alone", 8, 0},
      {"the header and a 1-byte tail", 9, 0},
      {"the header and a 5-byte tail", 13, 0},
      {"one record", 14, 1},
      {"one record and a 1-byte tail", 15, 1},
      {"one record and a 4-byte tail", 18, 1},
      {"one record and a 5-byte tail", 19, 1},
      {"two records", 20, 2},
      {"two records and a 5-byte tail", 25, 2},
      {"three records", 26, 3},
      {"fifty records and a 3-byte tail", 8 + 6 * 50 + 3, 50},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.what << ": " << row.size << " bytes");
    Bytes bytes(row.size);
    // An arbitrary pattern is enough, because the decoders accept whatever values the header,
    // frames and flags hold; only the size decides.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    std::unique_ptr<Replay> replays[] = {decodeFrame(bytes), decodePosition(bytes)};
    for (const auto& replay : replays) {
      if (row.inputs == 0) {
        EXPECT_EQ(replay, nullptr);
        continue;
      }
      ASSERT_NE(replay, nullptr);
      ASSERT_EQ(replay->inputs.size(), row.inputs);
      EXPECT_EQ(replay->inputs.capacity(), row.inputs) << "reserves exactly the whole records";
    }
    if (row.inputs > 0) {
      // The whole records are read as they stand: re-encoding gives the bytes minus the tail.
      const Bytes whole(bytes.begin(), bytes.begin() + 8 + 6 * row.inputs);
      // A decoded flag keeps only true or false, so the encoder can write back just '0' or '1'.
      // The expected bytes are brought to that form first. For the second record (r = 1) the flags
      // are bytes 18 and 19.
      Bytes normalised = whole;
      for (size_t r = 0; r < row.inputs; ++r) {
        uint8_t* flags = normalised.data() + 8 + 6 * r + 4;
        flags[0] = flags[0] == '0' ? '0' : '1';
        flags[1] = flags[1] == '0' ? '0' : '1';
      }
      EXPECT_EQ(encodeFrameReplay(*decodeFrame(bytes)), normalised);
    }
  }
}

// A size implying more Inputs than a vector can hold (a huge file in a 32-bit process) gives
// nothing before any record is read, instead of an exception out of a game hook.
TEST(ReplayCodec, GivesNothingForMoreRecordsThanAVectorCanCount) {
  const size_t tooMany = std::vector<Input>().max_size() + 1;
  // Below this bound 8 + 6 * tooMany does not wrap around size_t. If it did, the decoders would be
  // given a small size and the test would prove nothing.
  ASSERT_LT(tooMany, (SIZE_MAX - 8) / 6) << "only a 32-bit build can state this size";
  // Only the first 14 bytes exist: ASan reports any read of the records the size claims.
  EXPECT_EQ(decodeFrameReplay(sixtyFpsPressAt120.data(), 8 + 6 * tooMany), nullptr);
  EXPECT_EQ(decodePositionReplay(sixtyFpsPressAt120.data(), 8 + 6 * tooMany), nullptr);
}

// Gathers what recordAdvice is called with, since it has no other place to leave its results. It
// outlives a single decode, so it must be cleared before each one.
std::vector<std::pair<const void*, size_t>> advisedBlocks;
void recordAdvice(void* data, size_t size) { advisedBlocks.emplace_back(data, size); }

TEST(ReplayCodecs, BothDecodersAdviseTheInputsRoomOnce) {
  const Bytes bytes = concat(sixtyFpsPressAt120, {0x79, 0x00, 0x00, 0x00, 0x30, 0x31});
  for (const auto decode : {decodeFrameReplay, decodePositionReplay}) {
    advisedBlocks.clear();
    // The decoders are called through function pointers, which carry no default arguments, so the
    // advice function must be passed.
    const auto replay = decode(bytes.data(), bytes.size(), recordAdvice);
    ASSERT_TRUE(replay);
    ASSERT_EQ(replay->inputs.size(), 2u);
    ASSERT_EQ(advisedBlocks.size(), 1u);
    // The advised address must still be the list's own after decoding, so the room is reserved
    // before the advice and not moved while records are added. Its size counts Inputs in memory,
    // not the 12 bytes of the two records in the file.
    EXPECT_EQ(advisedBlocks[0].first, replay->inputs.data());
    EXPECT_EQ(advisedBlocks[0].second, 2 * sizeof(Input));
  }
}

}  // namespace
