#pragma once
// What every GDR reader must satisfy, whatever the bytes: it reads a replay or throws GdrError,
// and a replay it reads, written in the same format and read again, is the same replay. GDR 1's
// reading of the common shape gives what reading every value by the library's events gives, and
// GDR 2's merge of plain inputs what its general merge gives.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "gdr/gdr1_reader.h"
#include "gdr/gdr2_layout.h"
#include "gdr/gdr_codecs.h"

inline void gdrFuzzCheck(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "GDR fuzz check failed: %s\n", what);
  std::abort();
}

inline bool sameInputs(const GdrReplay& a, const GdrReplay& b) {
  if (a.replay.inputs.size() != b.replay.inputs.size() || a.otherInputs.size() != b.otherInputs.size()) return false;
  for (size_t i = 0; i < a.replay.inputs.size(); ++i) {
    const Input &x = a.replay.inputs[i], &y = b.replay.inputs[i];
    if (x.frame != y.frame || x.pressed != y.pressed || x.playerFlag != y.playerFlag || x.reserved != 1 ||
        std::bit_cast<uint32_t>(x.xPosition) != std::bit_cast<uint32_t>(y.xPosition))
      return false;
  }
  if (a.inputExtras.size() != b.inputExtras.size()) return false;
  for (size_t i = 0; i < a.inputExtras.size(); ++i)
    if (a.inputExtras[i].input != b.inputExtras[i].input || a.inputExtras[i].data != b.inputExtras[i].data)
      return false;
  for (size_t i = 0; i < a.otherInputs.size(); ++i) {
    const GdrOtherInput &x = a.otherInputs[i], &y = b.otherInputs[i];
    if (x.before != y.before || x.frame != y.frame || x.button != y.button || x.playerTwo != y.playerTwo ||
        x.down != y.down || std::bit_cast<uint32_t>(x.xPosition) != std::bit_cast<uint32_t>(y.xPosition))
      return false;
  }
  return true;
}

inline bool sameHeader(const std::optional<GdrExactHeader>& a, const std::optional<GdrExactHeader>& b) {
  return a.has_value() == b.has_value() &&
         (!a || (a->positions == b->positions && a->frameIntervalBits == b->frameIntervalBits &&
                 a->speedBits == b->speedBits));
}

// Everything a reading gives, floats bit for bit; all but readBy, which tells the two ways of
// reading apart.
inline bool sameReading(const GdrReplay& a, const GdrReplay& b) {
  const auto bits = [](double value) { return std::bit_cast<uint64_t>(value); };
  const GdrInfo &x = a.info, &y = b.info;
  return sameInputs(a, b) && a.replay.name == b.replay.name && a.replay.positionMode == b.replay.positionMode &&
         std::bit_cast<uint32_t>(a.replay.frameInterval) == std::bit_cast<uint32_t>(b.replay.frameInterval) &&
         std::bit_cast<uint32_t>(a.replay.speed) == std::bit_cast<uint32_t>(b.replay.speed) &&
         a.exactHeader == b.exactHeader && a.notes == b.notes && x.author == y.author &&
         x.description == y.description && bits(x.duration) == bits(y.duration) &&
         bits(x.gameVersion) == bits(y.gameVersion) && bits(x.frameRate) == bits(y.frameRate) && x.seed == y.seed &&
         x.coins == y.coins && x.ldm == y.ldm && x.platformer == y.platformer && x.botName == y.botName &&
         x.botVersion == y.botVersion && x.levelId == y.levelId && x.levelName == y.levelName && x.deaths == y.deaths &&
         sameHeader(x.exact, y.exact) && x.extraKeys == y.extraKeys && x.extension == y.extension &&
         x.inputTag == y.inputTag;
}

// What one way of reading makes of a file: the replay, or the reason it refuses the file.
struct Reading {
  GdrReplay gdr;
  std::string refusal;
};

template <typename Read>
Reading readingBy(Read&& read) {
  Reading reading;
  try {
    reading.gdr = read();
  } catch (const GdrError& error) {
    reading.refusal = error.what();
  }
  return reading;
}

// Both read the same replay, or both refuse the file for the same reason.
inline bool sameOutcome(const Reading& a, const Reading& b) {
  return a.refusal == b.refusal && (!a.refusal.empty() || sameReading(a.gdr, b.gdr));
}

// GDR 1's reading of the common shape against reading every value by the events.
inline bool commonShapeReadsAsTheEvents(const uint8_t* data, size_t size, bool json) {
  const Reading common = readingBy([&] { return readGdr1(data, size, json); });
  const Reading events = readingBy([&] { return readGdr1Events(data, size, json); });
  if (common.refusal != events.refusal)
    std::fprintf(stderr, "\"%s\" against \"%s\"\n", common.refusal.c_str(), events.refusal.c_str());
  return sameOutcome(common, events);
}

// GDR 2's merge of plain inputs against its general merge.
inline bool plainRunsReadAsTheGeneralMerge(const uint8_t* data, size_t size) {
  return sameOutcome(readingBy([&] { return readGdr2(data, size, true); }),
                     readingBy([&] { return readGdr2(data, size, false); }));
}

inline void checkGdrReader(const uint8_t* data, size_t size, GdrFormat format) {
  GdrReplay first;
  try {
    first = readGdr(data, size, format);
  } catch (const GdrError&) {
    return;  // refused with a reason: fine
  }
  // A count the file declares reserves no more than its bytes can hold; growing past a count
  // that was too small doubles at most.
  gdrFuzzCheck(first.replay.inputs.capacity() <= std::max(size, 2 * first.replay.inputs.size()),
               "no more inputs reserved than bytes");
  std::vector<uint8_t> bytes;
  const ByteSink sink{[](void* context, const char* piece, size_t length) {
                        auto& out = *static_cast<std::vector<uint8_t>*>(context);
                        out.insert(out.end(), piece, piece + length);
                      },
                      &bytes};
  GdrWarnings warnings;
  try {
    writeGdr(first, format, sink, warnings);
  } catch (const GdrError&) {
    return;  // a string GDR 2 cannot hold, say
  }
  GdrReplay again;
  try {
    again = readGdr(bytes.data(), bytes.size(), format);
  } catch (const GdrError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    gdrFuzzCheck(false, "what the writer wrote reads back");
  }
  gdrFuzzCheck(
      std::bit_cast<uint32_t>(again.replay.frameInterval) == std::bit_cast<uint32_t>(first.replay.frameInterval) &&
          std::bit_cast<uint32_t>(again.replay.speed) == std::bit_cast<uint32_t>(first.replay.speed),
      "the header reads back the same");
  gdrFuzzCheck(again.replay.positionMode == first.replay.positionMode, "the timing reads back the same");
  // GDR 2 drops what it cannot carry (negative frames cannot come from a GDR 2 file); the rest
  // must come back input for input.
  if (warnings.empty()) gdrFuzzCheck(sameInputs(first, again), "the inputs read back the same");
}
