#include "replay/replay_codec.h"

#include <cstring>

namespace {

constexpr size_t headerSize = 8;  // frameInterval, speed: two little-endian floats
constexpr size_t recordSize = 6;  // int32 frame or float x, then two ASCII flag bytes

// Only whole records are read. A tail shorter than a record (a file cut off while it was being
// copied, say) has no defined flags, and for fewer than 4 bytes not even a time: turning it
// into an input would invent a press or release that was never recorded, so it is dropped.
// The records are counted from the size first, so nothing is read past the bytes given and at
// most size / 6 inputs are allocated.
template <typename SetTime>
std::unique_ptr<Replay> decode(const uint8_t* data, size_t size, FreshBlockAdvice advise, SetTime setTime) {
  if (size < headerSize + recordSize) return nullptr;
  const size_t count = (size - headerSize) / recordSize;
  // More records than a vector can count (a file of hundreds of MB in a 32-bit process) would
  // throw length_error from inside a game hook: such a file is not a replay this process holds.
  if (count > std::vector<Input>().max_size()) return nullptr;
  auto replay = std::make_unique<Replay>();
  std::memcpy(&replay->frameInterval, data, 4);
  std::memcpy(&replay->speed, data + 4, 4);
  // Filled from one made Input, then each record's time and flags: a bulk fill, no call and no
  // capacity check per record.
  reserveInputs(*replay, count, advise);
  replay->inputs.assign(count, makeInput(0, false, false));
  const uint8_t* record = data + headerSize;
  for (Input& input : replay->inputs) {
    setTime(input, record);
    input.pressed = record[4] != '0';
    input.playerFlag = record[5] != '0';
    record += recordSize;
  }
  return replay;
}

}  // namespace

size_t writeFrameReplayPart(FrameReplayWriter& writer, uint8_t* buffer, size_t capacity) {
  const Replay& replay = *writer.replay;
  uint8_t* out = buffer;
  if (!writer.headerWritten) {
    if (capacity < headerSize) return 0;
    std::memcpy(out, &replay.frameInterval, 4);
    std::memcpy(out + 4, &replay.speed, 4);
    out += headerSize;
    writer.headerWritten = true;
  }
  const size_t room = (capacity - static_cast<size_t>(out - buffer)) / recordSize;
  const size_t count = replay.inputs.size();
  const size_t left = writer.nextInput < count ? count - writer.nextInput : 0;
  const Input* input = replay.inputs.data() + (count - left);
  for (const Input* end = input + (room < left ? room : left); input != end; ++input) {
    // One 6-byte record assembled in a local first, so the compiler need not assume that the
    // output bytes alias the Input.
    uint8_t record[recordSize];
    std::memcpy(record, &input->frame, 4);
    record[4] = input->pressed ? '1' : '0';
    record[5] = input->playerFlag ? '1' : '0';
    std::memcpy(out, record, recordSize);
    out += recordSize;
  }
  writer.nextInput = static_cast<size_t>(input - replay.inputs.data());
  return static_cast<size_t>(out - buffer);
}

std::vector<uint8_t> encodeFrameReplay(const Replay& replay) {
  std::vector<uint8_t> bytes(headerSize + recordSize * replay.inputs.size());
  FrameReplayWriter writer{&replay};
  writeFrameReplayPart(writer, bytes.data(), bytes.size());
  return bytes;
}

std::unique_ptr<Replay> decodeFrameReplay(const uint8_t* data, size_t size, FreshBlockAdvice advise) {
  return decode(data, size, advise, [](Input& input, const uint8_t* record) { std::memcpy(&input.frame, record, 4); });
}

std::unique_ptr<Replay> decodePositionReplay(const uint8_t* data, size_t size, FreshBlockAdvice advise) {
  auto replay =
      decode(data, size, advise, [](Input& input, const uint8_t* record) { std::memcpy(&input.xPosition, record, 4); });
  if (replay) replay->positionMode = true;
  return replay;
}
