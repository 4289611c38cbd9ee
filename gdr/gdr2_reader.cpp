// GDR 2 reading: one pass over the header, then the two players' input runs read side by side
// and merged by frame (by x for position replays), so the Replay holds them in time order
// without a second copy.
#include <bit>
#include <cstring>
#include <limits>
#include <string_view>

#include "gdr/gdr2_layout.h"
#include "gdr/gdr_inputs.h"
#include "platform/os_memory.h"

namespace {

[[noreturn]] void fail(const std::string& reason) { throw GdrError(reason); }

std::string at(size_t offset) { return "at byte " + std::to_string(offset); }

// What a value is, for a message: "the seed", or "input" and its number. Made into text only
// when something is wrong, as inputs are read by the million.
struct What {
  What(const char* name, size_t number = static_cast<size_t>(-1)) : text(name), index(number) {}
  const char* text;
  size_t index;
  std::string str() const {
    std::string named(text);
    if (index != static_cast<size_t>(-1)) named.append(1, ' ').append(std::to_string(index));
    return named;
  }
};

struct Cursor {
  const uint8_t* data;
  size_t size;
  size_t offset = 0;

  bool atEnd() const { return offset >= size; }

  // Most varints of a replay are one byte: read inline, the rest by varintOfSeveralBytes.
  uint64_t varint(What what) {
    if (offset < size && data[offset] < 0x80) return data[offset++];
    return varintOfSeveralBytes(what);
  }

  uint64_t varintOfSeveralBytes(What what) {
    const size_t start = offset;
    uint64_t value = 0;
    for (unsigned i = 0;; ++i) {
      if (offset >= size) fail("the data ends inside " + what.str() + ", " + at(size));
      const uint8_t byte = data[offset++];
      if (i == gdr2LongestVarint - 1 && (byte & 0x80))
        fail(what.str() + " " + at(start) + " is a varint longer than 10 bytes");
      if (i == gdr2LongestVarint - 1 && byte > 1) fail(what.str() + " " + at(start) + " does not fit 64 bits");
      value |= static_cast<uint64_t>(byte & 0x7F) << (7 * i);
      if (!(byte & 0x80)) return value;
    }
  }

  std::string_view bytes(uint64_t length, What what) {
    if (length > size - offset)
      fail(what.str() + " " + at(offset) + ": its length " + std::to_string(length) +
           " runs past the end of the data (" + std::to_string(size) + " bytes)");
    const std::string_view view(reinterpret_cast<const char*>(data) + offset, static_cast<size_t>(length));
    offset += static_cast<size_t>(length);
    return view;
  }

  std::string string(const char* what) {
    const size_t start = offset;
    const std::string lengthOf = "the length of " + std::string(what);
    const uint64_t length = varint(lengthOf.c_str());
    if (length > gdr2LongestString)
      fail(what + (" " + at(start)) + " is " + std::to_string(length) + " bytes long; a string holds at most 65535");
    return std::string(bytes(length, what));
  }

  uint64_t bigEndian(size_t width, const char* what) {
    if (width > size - offset) fail("the data ends inside " + std::string(what) + ", " + at(size));
    uint64_t bits = 0;
    for (size_t i = 0; i < width; ++i) bits = bits << 8 | data[offset++];
    return bits;
  }
};

// One player's run of inputs.
struct RunReader {
  Cursor cursor;
  size_t index;          // the next input's number in the file
  size_t left;           // inputs left in this run; SIZE_MAX: until the data ends
  size_t playerTwoFrom;  // the number of player two's first input
  bool platformer, tagged, positions;
  uint64_t frame = 0;
  std::string_view block{};  // the extension block of the input read last, under another writer's tag

  bool more() const { return left != 0 && !(left == static_cast<size_t>(-1) && cursor.atEnd()); }

  GdrInput next() {
    const What place{"input", index};
    const uint64_t value = cursor.varint(place);
    const unsigned shift = platformer ? 3 : 1;
    const uint64_t delta = value >> shift;
    if (delta > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) - frame)
      fail(place.str() + ": its frame does not fit 32 bits");
    frame += delta;
    GdrInput input{static_cast<int32_t>(frame), 0, static_cast<uint8_t>(platformer ? (value >> 1 & 3) : gdrJumpButton),
                   index >= playerTwoFrom, (value & 1) != 0};
    if (tagged) {
      const size_t start = cursor.offset;
      const std::string_view bytes =
          cursor.bytes(cursor.varint({"the extension length of input", index}), {"the extension of input", index});
      if (positions) {
        if (bytes.size() != 4)
          fail(place.str() + " " + at(start) + ": its x position must be 4 bytes (found " +
               std::to_string(bytes.size()) + ")");
        uint32_t bits = 0;
        for (const char c : bytes) bits = bits << 8 | static_cast<unsigned char>(c);
        input.xBits = bits;
      } else {
        block = bytes;
      }
    }
    ++index;
    if (left != static_cast<size_t>(-1)) --left;
    return input;
  }
};

// Player one's and player two's runs of plain inputs of jump alone (no input tag, not
// platformer), the common case, merged by frame straight into the Replay. It decodes what the
// general merge below decodes, without its per-input choices, and returns false, at the input
// where it stopped, at anything that the general merge would refuse or read otherwise (a varint
// of over 5 bytes, a frame past 32 bits, the data ending inside a value): that one then reads
// the runs again and says what is wrong. Frames are 32-bit: a frame below 2^31 plus a delta
// below 2^31 (a fifth varint byte of at most 0x0F) cannot wrap.
struct PlainRun {
  const uint8_t* at;
  const uint8_t* end;
  size_t left;  // SIZE_MAX: until the data ends
};

// A run's next input into `frame` and `down`: frame 2^32 - 1, above every frame, once the run has
// no more; false where the general merge must read it.
inline bool nextPlain(PlainRun& run, uint32_t& frame, bool& down) {
  if (run.left == 0 || (run.left == static_cast<size_t>(-1) && run.at == run.end)) {
    frame = UINT32_MAX;
    return true;
  }
  const uint8_t* at = run.at;
  if (at == run.end) return false;
  uint32_t value = *at++;
  if (value >= 0x80) {
    value &= 0x7F;
    for (unsigned shift = 7;; shift += 7) {
      if (at == run.end) return false;
      const uint32_t byte = *at++;
      if (shift == 28) {
        if (byte > 0x0F) return false;  // a sixth byte, or a delta of 2^31 or more
        value |= byte << 28;
        break;
      }
      value |= (byte & 0x7F) << shift;
      if (byte < 0x80) break;
    }
  }
  run.at = at;
  frame += value >> 1;
  if (frame > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return false;
  down = (value & 1) != 0;
  if (run.left != static_cast<size_t>(-1)) --run.left;
  return true;
}

// Player one first at a tie. Each input is stored whole from one made Input, then given its
// fields where it lies: an Input put together on the stack in pieces and copied whole would be
// read back before its pieces are written out, a stall on every input.
bool mergePlainRuns(GdrReplay& gdr, PlainRun one, PlainRun two, size_t& count) {
  std::vector<Input>& inputs = gdr.replay.inputs;
  const Input blank = makeInput(0, false, false);
  uint32_t frameOne = 0, frameTwo = 0;
  bool downOne = false, downTwo = false;
  if (!nextPlain(one, frameOne, downOne) || !nextPlain(two, frameTwo, downTwo)) return false;
  for (;; ++count) {
    const bool takeTwo = frameTwo < frameOne;
    if (!takeTwo && frameOne == UINT32_MAX) return true;  // both runs are done
    if (inputs.size() == inputs.capacity())  // the file said it holds fewer inputs: grown as addGdrInput grows
      reserveInputs(gdr.replay, inputs.empty() ? 1 : 2 * inputs.size(), osAdviseFreshBlock);
    inputs.push_back(blank);
    Input& input = inputs.back();
    input.playerFlag = playerFlagOf(takeTwo);
    if (takeTwo) {
      input.frame = static_cast<int32_t>(frameTwo);
      input.pressed = downTwo;
      if (!nextPlain(two, frameTwo, downTwo)) return false;
    } else {
      input.frame = static_cast<int32_t>(frameOne);
      input.pressed = downOne;
      if (!nextPlain(one, frameOne, downOne)) return false;
    }
  }
}

bool isDavaExtension(std::string_view block) {
  return block.size() == gdr2DavaExtensionSize && block.substr(0, 4) == gdr2DavaMagic;
}

GdrExactHeader davaExtension(std::string_view block) {
  const auto word = [&](size_t at) {
    uint32_t bits = 0;
    for (size_t i = 0; i < 4; ++i) bits = bits << 8 | static_cast<unsigned char>(block[at + i]);
    return bits;
  };
  return {block[4] == 'd', word(5), word(9)};
}

void noteTheCount(GdrReplay& gdr, size_t count, uint64_t declared) {
  if (count != declared)
    gdr.notes.push_back("the file says it holds " + std::to_string(declared) + " inputs but holds " +
                        std::to_string(count));
}

}  // namespace

GdrReplay readGdr2(const uint8_t* data, size_t size, bool plainRunsFirst) {
  GdrReplay gdr;
  GdrInfo& info = gdr.info;
  Cursor cursor{data, size};
  if (size < 3 || std::memcmp(data, "GDR", 3) != 0) fail("not a GDR 2 file: it does not begin with \"GDR\"");
  cursor.offset = 3;
  const uint64_t version = cursor.varint("the version");
  if (version != 2) fail("GDR version " + std::to_string(version) + "; this reader knows version 2");
  const std::string tag = cursor.string("the input tag");
  info.author = cursor.string("the author");
  info.description = cursor.string("the description");
  info.duration = std::bit_cast<float>(static_cast<uint32_t>(cursor.bigEndian(4, "the duration")));
  info.gameVersion =
      static_cast<double>(static_cast<int64_t>(cursor.varint("the game version"))) / gdr2GameVersionScale;
  info.frameRate = std::bit_cast<double>(cursor.bigEndian(8, "the frame rate"));
  info.seed = static_cast<int64_t>(cursor.varint("the seed"));
  info.coins = static_cast<int64_t>(cursor.varint("the coins"));
  info.ldm = cursor.varint("ldm") != 0;
  info.platformer = cursor.varint("platformer") != 0;
  info.botName = cursor.string("the bot name");
  info.botVersion = std::to_string(static_cast<int64_t>(cursor.varint("the bot version")));
  info.levelId = static_cast<int64_t>(cursor.varint("the level id"));
  info.levelName = cursor.string("the level name");
  const std::string_view extension = cursor.bytes(cursor.varint("the extension length"), "the extension block");
  if (isDavaExtension(extension))
    info.exact = davaExtension(extension);
  else
    info.extension.assign(extension.begin(), extension.end());
  if (tag != gdrPositionTag) info.inputTag = tag;

  const size_t deathsAt = cursor.offset;
  const uint64_t deathCount = cursor.varint("the death count");
  if (deathCount > size - cursor.offset)
    fail("the death count " + at(deathsAt) + " is " + std::to_string(deathCount) + ", more deaths than the data holds");
  uint64_t death = 0;
  info.deaths.reserve(static_cast<size_t>(deathCount));
  for (uint64_t i = 0; i < deathCount; ++i) {
    death += cursor.varint({"death", static_cast<size_t>(i)});
    info.deaths.push_back(static_cast<int64_t>(death));
  }
  const uint64_t declared = cursor.varint("the input count");
  const size_t playerOneAt = cursor.offset;
  const uint64_t playerOne = cursor.varint("player one's input count");
  if (playerOne > size - cursor.offset)
    fail("player one's input count " + at(playerOneAt) + " is " + std::to_string(playerOne) +
         ", more inputs than the data holds");

  settleHeader(gdr, true);
  gdr.replay.name = info.levelName;
  const bool positions = tag == gdrPositionTag;
  gdr.replay.positionMode = gdr.replay.positionMode || positions;

  // Player one's run is skipped once to find where player two's begins.
  const size_t inputsAt = cursor.offset;
  const auto p1 = static_cast<size_t>(playerOne);
  RunReader one{cursor, 0, p1, p1, info.platformer, !tag.empty(), positions};
  if (tag.empty()) {
    // Untagged, an input is one varint, which ends at its first byte below 0x80: counting those
    // finds the run's end. A broken varint is reported when the run is read for real below.
    size_t left = p1;
    while (left && one.cursor.offset < size) left -= data[one.cursor.offset++] < 0x80;
  } else {
    while (one.more()) one.next();
  }
  RunReader two{one.cursor, p1, static_cast<size_t>(-1), p1, info.platformer, !tag.empty(), positions};
  one = RunReader{cursor, 0, p1, p1, info.platformer, !tag.empty(), positions};
  one.cursor.offset = inputsAt;

  reserveInputs(gdr.replay, static_cast<size_t>(std::min<uint64_t>(declared, size - inputsAt)), osAdviseFreshBlock);
  size_t count = 0;
  if (plainRunsFirst && tag.empty() && !info.platformer) {
    const uint8_t* twoAt = data + two.cursor.offset;
    if (mergePlainRuns(gdr, {data + inputsAt, twoAt, p1}, {twoAt, data + size, static_cast<size_t>(-1)}, count)) {
      noteTheCount(gdr, count, declared);
      gdr.readBy = {true, count};
      return gdr;
    }
    gdr.replay.inputs.clear();
    count = 0;
  }
  // The merge holds each run's next input; a run's next is read once the held one is taken.
  const auto merge = [&](auto key) {
    GdrInput heldOne{}, heldTwo{};
    bool hasOne = one.more();
    if (hasOne) heldOne = one.next();
    bool hasTwo = two.more();
    if (hasTwo) heldTwo = two.next();
    for (; hasOne || hasTwo; ++count) {
      // A run's block is that of the input it holds until its next is read.
      if (!hasOne || (hasTwo && key(heldTwo) < key(heldOne))) {
        addGdrInput(gdr, heldTwo, two.block);
        if ((hasTwo = two.more())) heldTwo = two.next();
      } else {
        addGdrInput(gdr, heldOne, one.block);
        if ((hasOne = one.more())) heldOne = one.next();
      }
    }
  };
  if (positions)
    merge([](const GdrInput& input) {
      float x;
      setFloatFromBits(x, input.xBits);
      return x;
    });
  else
    merge([](const GdrInput& input) { return input.frame; });
  noteTheCount(gdr, count, declared);
  return gdr;
}
