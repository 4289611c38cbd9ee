#include "gdr/gdr_replay.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>

float exactFrameRate(const Replay& replay) { return 1.0f / replayStep(replay.speed, replay.frameInterval); }

double recognisableFrameRate(const Replay& replay) {
  const float step = replayStep(replay.speed, replay.frameInterval);
  const float exact = 1.0f / step;
  if (!std::isfinite(step) || step <= 0.0f || !std::isfinite(exact)) return gdrDefaultFrameRate;
  // The exact rate rounded to ever more digits; the first that maps back onto the step is the
  // shortest (a decimal of 9 digits tells any float apart).
  for (int digits = 1; digits <= 9; ++digits) {
    char text[40];
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(exact));
    const double candidate = std::strtod(text, nullptr);
    if (rateStep(static_cast<float>(candidate)) == step) return candidate;
  }
  return exact;
}

void setHeaderFromFrameRate(Replay& replay, double frameRate) {
  replay.frameInterval = rateStep(static_cast<float>(frameRate));
  replay.speed = 1.0f;
}

void settleHeader(GdrReplay& gdr, bool frameRateGiven) {
  Replay& replay = gdr.replay;
  if (const auto& exact = gdr.info.exact) {
    replay.positionMode = exact->positions;
    Replay kept;
    setFloatFromBits(kept.frameInterval, exact->frameIntervalBits);
    setFloatFromBits(kept.speed, exact->speedBits);
    // Files written before rates were made recognisable hold the exact rate itself.
    const float rate = static_cast<float>(gdr.info.frameRate);
    if (!frameRateGiven || rate == static_cast<float>(recognisableFrameRate(kept)) || rate == exactFrameRate(kept)) {
      setFloatFromBits(replay.frameInterval, exact->frameIntervalBits);
      setFloatFromBits(replay.speed, exact->speedBits);
      gdr.exactHeader = true;
      // A file without a rate gets the kept header's, so that writing it again agrees with it.
      if (!frameRateGiven) gdr.info.frameRate = recognisableFrameRate(kept);
      return;
    }
  }
  gdr.info.frameRateAssumed = !frameRateGiven;
  const double rate = gdr.info.frameRate;
  if (!std::isfinite(rate) || rate <= 0 || !std::isfinite(static_cast<float>(rate)))
    throw GdrError("\"framerate\" must be a positive number of ticks per second (found " + std::to_string(rate) + ")");
  setHeaderFromFrameRate(replay, rate);
}

GdrReplay gdrFromReplay(Replay replay, double gameVersion) {
  GdrReplay gdr;
  GdrInfo& info = gdr.info;
  // Constructed, not assigned from the literals: GCC 12 at -O3 warns, wrongly, that assigning
  // a literal to a string overlaps (-Wrestrict).
  info.botName = std::string(gdrBotName);
  info.botVersion = std::string(gdrBotVersion);
  info.gameVersion = gameVersion;
  info.frameRate = recognisableFrameRate(replay);
  info.levelName = replay.name;
  info.exact = GdrExactHeader{replay.positionMode, bitsOfFloat(replay.frameInterval), bitsOfFloat(replay.speed)};
  if (!replay.positionMode) {
    int32_t lastFrame = 0;
    for (const Input& input : replay.inputs) lastFrame = std::max(lastFrame, input.frame);
    info.duration = lastFrame / info.frameRate;
  }
  gdr.replay = std::move(replay);
  gdr.exactHeader = true;
  return gdr;
}

namespace {

// The length of the UTF-8 sequence at `at`, or 0 when it is not one (overlong forms and
// surrogates included).
size_t utf8SequenceAt(const std::string& text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  size_t length;
  uint32_t point, lowest;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2, point = lead & 0x1F, lowest = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF)
    length = 3, point = lead & 0x0F, lowest = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4)
    length = 4, point = lead & 0x07, lowest = 0x10000;
  else
    return 0;
  if (at + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    point = point << 6 | (byte(at + i) & 0x3F);
  }
  if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  return length;
}

void appendUtf8(std::string& out, uint32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | point >> 6);
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | point >> 12);
    out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

// Windows-1252 from 0x80 to 0x9F; the rest of the page is Latin-1, the byte's own code point.
constexpr uint16_t windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

std::string utf8Text(const std::string& text) {
  bool valid = true;
  for (size_t at = 0; at < text.size() && valid;) {
    const size_t length = utf8SequenceAt(text, at);
    valid = length != 0;
    at += length;
  }
  if (valid) return text;
  std::string converted;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    appendUtf8(converted, byte >= 0x80 && byte <= 0x9F ? windows1252High[byte - 0x80] : byte);
  }
  return converted;
}
