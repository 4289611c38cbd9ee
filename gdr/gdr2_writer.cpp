// GDR 2 writing: the header, then each player's inputs delta-coded in frame order. A player's
// inputs out of frame order are written sorted (through a list of their indices), and the
// writer says when the file will not give back the order it was handed.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>

#include "gdr/gdr2_layout.h"
#include "gdr/gdr_inputs.h"

namespace {

std::string plural(size_t count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

struct Gdr2Out {
  SinkBuffer& out;

  // Inline: an input's varint, mostly one byte, is written a million times for a long replay.
  [[gnu::always_inline]] void varint(uint64_t value) {
    char* bytes = out.room(gdr2LongestVarint);
    if (value < 0x80) {
      bytes[0] = static_cast<char>(value);
      ++out.used;
      return;
    }
    size_t used = 0;
    while (value >= 0x80) {
      bytes[used++] = static_cast<char>(value | 0x80);
      value >>= 7;
    }
    bytes[used++] = static_cast<char>(value);
    out.used += used;
  }
  void block(std::string_view bytes) {
    varint(bytes.size());
    out.write(bytes.data(), bytes.size());
  }
  void string(const std::string& text, const char* what) {
    const std::string utf8 = utf8Text(text);
    if (utf8.size() > gdr2LongestString)
      throw GdrError(std::string("the ") + what + " is " + std::to_string(utf8.size()) +
                     " bytes long; GDR 2 holds at most 65535");
    block(utf8);
  }
  void bigEndian(uint64_t bits, size_t width) {
    char bytes[8];
    for (size_t i = 0; i < width; ++i) bytes[i] = static_cast<char>(bits >> (8 * (width - 1 - i)));
    out.write(bytes, width);
  }
};

// The bot's version as GDR 2's integer: its leading whole number ("1.0" is 1).
uint64_t botVersionNumber(const std::string& text) {
  return static_cast<uint64_t>(std::strtoll(text.c_str(), nullptr, 10));
}

std::string davaExtension(const GdrExactHeader& exact) {
  std::string block = gdr2DavaMagic;
  block += exact.positions ? 'd' : 'q';
  for (const uint32_t bits : {exact.frameIntervalBits, exact.speedBits})
    for (int shift = 24; shift >= 0; shift -= 8) block += static_cast<char>(bits >> shift);
  return block;
}

// allJump: every input is a jump input (none of otherInputs), so none makes the file platformer.
template <typename InputAt>
void writeWith(const GdrReplay& gdr, size_t count, bool allJump, InputAt inputAt, SinkBuffer& buffer,
               GdrWarnings& warnings) {
  const GdrInfo& info = gdr.info;
  const bool positions = gdr.replay.positionMode;
  bool platformer = info.platformer;
  for (size_t i = 0; i < count && !platformer && !allJump; ++i) platformer = inputAt(i).button != gdrJumpButton;

  // What GDR 2 cannot carry is left out.
  size_t negative = 0, badButtons = 0;
  const auto kept = [&](const GdrInput& input) {
    return input.frame >= 0 && (platformer ? input.button >= 1 && input.button <= 3 : input.button == gdrJumpButton);
  };
  // One pass, from the last input back, so that each player's next input is at hand: it counts
  // each player's inputs and those out of frame order, and tells whether reading, which merges
  // the two players by frame (x for positions) and takes player one first at a tie, gives back
  // the order of the inputs as they are.
  size_t keptCount[2] = {0, 0}, outOfOrder[2] = {0, 0};
  bool mergeKeepsOrder = true;
  // The key the reader merges by: the frame, or the x position (a float compares as its double).
  const auto analyse = [&](auto keyOf) {
    bool hasNext[2] = {false, false};
    int32_t nextFrame[2] = {0, 0};
    decltype(keyOf(GdrInput{})) nextKey[2] = {0, 0};
    for (size_t i = count; i-- > 0;) {
      const GdrInput input = inputAt(i);
      if (!kept(input)) {
        ++(input.frame < 0 ? negative : badButtons);
        continue;
      }
      const int player = input.playerTwo, other = 1 - player;
      if (hasNext[player] && nextFrame[player] < input.frame) ++outOfOrder[player];
      const auto key = keyOf(input);
      if (hasNext[other] && (player == 0 ? nextKey[other] < key : !(key < nextKey[other]))) mergeKeepsOrder = false;
      hasNext[player] = true;
      nextFrame[player] = input.frame;
      nextKey[player] = key;
      ++keptCount[player];
    }
  };
  if (positions)
    analyse([](const GdrInput& input) {
      float x;
      setFloatFromBits(x, input.xBits);
      return x;
    });
  else
    analyse([](const GdrInput& input) { return input.frame; });
  if (negative)
    warnings.push_back(plural(negative, "input") + " at negative frames left out: GDR 2 counts frames from 0");
  if (badButtons)
    warnings.push_back(plural(badButtons, "input") + " of buttons other than jump, left and right left out");
  if (!info.extraKeys.empty()) {
    std::string keys;
    for (const auto& extra : info.extraKeys) keys += (keys.empty() ? "\"" : ", \"") + extra.first + "\"";
    warnings.push_back(plural(info.extraKeys.size(), "key") + " of another writer left out (" + keys +
                       "): GDR 2 has no place for them");
  }
  // Inputs' data of another writer: GDR 1 keys have no place here; GDR 2 blocks keep their
  // input tag, unless it must be Dava's own, which holds x positions.
  const bool otherBlocks = !info.inputTag.empty() && !positions;
  if (info.inputTag.empty() && !gdr.inputExtras.empty())
    warnings.push_back(gdrInputExtrasLoss(gdr.inputExtras, "", "GDR 2 has no place for them"));
  if (!info.inputTag.empty() && positions)
    warnings.push_back(
        gdrInputExtrasLoss(gdr.inputExtras, info.inputTag, "the input tag of a position replay holds Dava's x"));
  const auto blockOf = [&](size_t i) {
    const auto& extras = gdr.inputExtras;
    const auto found = std::lower_bound(extras.begin(), extras.end(), i,
                                        [](const GdrInputExtra& extra, size_t input) { return extra.input < input; });
    return found != extras.end() && found->input == i ? std::string_view(found->data) : std::string_view("", 0);
  };

  // Each player's inputs in frame order: as they are, or through their sorted indices.
  std::vector<uint32_t> order[2];
  for (int player = 0; player < 2; ++player) {
    if (!outOfOrder[player]) continue;
    warnings.push_back(plural(outOfOrder[player], "input") + " of player " + std::to_string(player + 1) +
                       " out of frame order: written sorted by frame");
    order[player].reserve(keptCount[player]);
    for (size_t i = 0; i < count; ++i)
      if (const GdrInput input = inputAt(i); kept(input) && input.playerTwo == (player == 1))
        order[player].push_back(static_cast<uint32_t>(i));
    std::stable_sort(order[player].begin(), order[player].end(),
                     [&](uint32_t a, uint32_t b) { return inputAt(a).frame < inputAt(b).frame; });
  }
  const auto forEachOf = [&](int player, auto&& visit) {
    if (outOfOrder[player]) {
      for (const uint32_t i : order[player]) visit(i, inputAt(i));
      return;
    }
    for (size_t i = 0; i < count; ++i)
      if (const GdrInput input = inputAt(i); kept(input) && input.playerTwo == (player == 1)) visit(i, input);
  };

  if (!outOfOrder[0] && !outOfOrder[1] && keptCount[0] && keptCount[1] && !mergeKeepsOrder)
    warnings.push_back(
        std::string("the two players' inputs will read back in another order: GDR 2 keeps each player's inputs "
                    "apart, and they are merged by ") +
        (positions ? "x position" : "frame"));

  Gdr2Out out{buffer};
  buffer.write("GDR", 3);
  out.varint(2);
  out.string(positions ? gdrPositionTag : info.inputTag, "input tag");
  out.string(info.author, "author");
  out.string(info.description, "description");
  out.bigEndian(std::bit_cast<uint32_t>(static_cast<float>(info.duration)), 4);
  out.varint(std::isfinite(info.gameVersion)
                 ? static_cast<uint64_t>(std::llround(info.gameVersion * gdr2GameVersionScale))
                 : 0);
  out.bigEndian(std::bit_cast<uint64_t>(info.frameRate), 8);
  out.varint(static_cast<uint64_t>(info.seed));
  out.varint(static_cast<uint64_t>(info.coins));
  out.varint(info.ldm);
  out.varint(platformer);
  out.string(info.botName, "bot name");
  out.varint(botVersionNumber(info.botVersion));
  out.varint(static_cast<uint64_t>(info.levelId));
  out.string(info.levelName, "level name");
  if (!info.extension.empty())
    out.block(std::string_view(reinterpret_cast<const char*>(info.extension.data()), info.extension.size()));
  else if (info.exact)
    out.block(davaExtension(*info.exact));
  else
    out.varint(0);
  std::vector<int64_t> deaths = info.deaths;
  // Frames as the reader sums them: unsigned deltas, wrapping modulo 2^64.
  const auto unsignedFrame = [](int64_t frame) { return static_cast<uint64_t>(frame); };
  std::sort(deaths.begin(), deaths.end(), [&](int64_t a, int64_t b) { return unsignedFrame(a) < unsignedFrame(b); });
  out.varint(deaths.size());
  uint64_t previous = 0;
  for (const int64_t death : deaths) {
    out.varint(unsignedFrame(death) - previous);
    previous = unsignedFrame(death);
  }
  out.varint(keptCount[0] + keptCount[1]);
  out.varint(keptCount[0]);
  const auto writeInput = [&](Gdr2Out & to, int32_t & frame, size_t i, const GdrInput& input)
      __attribute__((always_inline)) {
    const uint64_t delta = static_cast<uint64_t>(input.frame - frame);
    frame = input.frame;
    to.varint(platformer ? delta << 3 | uint64_t{input.button} << 1 | input.down : delta << 1 | input.down);
    if (positions) {
      to.varint(4);
      to.bigEndian(input.xBits, 4);
    } else if (otherBlocks) {
      to.block(blockOf(i));
    }
  };
  if (outOfOrder[0] || outOfOrder[1]) {
    for (int player = 0; player < 2; ++player) {
      int32_t frame = 0;
      forEachOf(player, [&](size_t i, const GdrInput& input) { writeInput(out, frame, i, input); });
    }
    return;
  }
  // Both players in one pass over the inputs: player two's go to memory, and after player one's.
  std::string playerTwo;
  auto playerTwoBuffer = std::make_unique<SinkBuffer>(ByteSink{
      [](void* context, const char* data, size_t size) { static_cast<std::string*>(context)->append(data, size); },
      &playerTwo});
  Gdr2Out two{*playerTwoBuffer};
  int32_t frames[2] = {0, 0};
  for (size_t i = 0; i < count; ++i)
    if (const GdrInput input = inputAt(i); kept(input))
      writeInput(input.playerTwo ? two : out, frames[input.playerTwo], i, input);
  playerTwoBuffer->flush();
  buffer.write(playerTwo.data(), playerTwo.size());
}

}  // namespace

void writeGdr2(const GdrReplay& gdr, ByteSink sink, GdrWarnings& warnings) {
  auto buffer = std::make_unique<SinkBuffer>(sink);
  if (gdr.otherInputs.empty()) {
    const std::vector<Input>& inputs = gdr.replay.inputs;
    writeWith(
        gdr, inputs.size(), true, [&](size_t i) { return gdrInputOf(inputs[i]); }, *buffer, warnings);
  } else {
    std::vector<GdrInput> inputs;
    inputs.reserve(gdr.replay.inputs.size() + gdr.otherInputs.size());
    forEachGdrInput(gdr, [&](const GdrInput& input) { inputs.push_back(input); });
    writeWith(
        gdr, inputs.size(), false, [&](size_t i) { return inputs[i]; }, *buffer, warnings);
  }
  buffer->flush();
}
