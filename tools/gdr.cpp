#include "tools/gdr.h"

#include <bit>
#include <cmath>
#include <stdexcept>

namespace {

constexpr int jumpButton = 1;

}  // namespace

float frameRateOf(const Replay& replay) {
  return 1.0f / replayStep(replay.speed, replay.frameInterval);
}

GdrJson gdrFromReplay(const Replay& replay) {
  const float frameRate = frameRateOf(replay);
  const bool rateKnown = std::isfinite(frameRate) && frameRate > 0.0f;
  int32_t lastFrame = 0;
  for (const Input& input : replay.inputs) lastFrame = std::max(lastFrame, input.frame);

  GdrJson gdr = GdrJson::object();
  gdr["author"] = "";
  gdr["description"] = "";
  gdr["duration"] = rateKnown && !replay.positionMode ? lastFrame / static_cast<double>(frameRate) : 0.0;
  gdr["version"] = 1.0;
  // A rate that is not a positive number has no JSON form; readers then assume their default
  // and this tool reads the exact header from "dava".
  if (rateKnown) gdr["framerate"] = frameRate;
  gdr["bot"] = {{"name", "Dava"}, {"version", "1.0"}};
  gdr["level"] = {{"name", replay.name}};

  // Each input's keys go straight into a vector of the right size: a million inputs would
  // otherwise spend most of the conversion looking keys up and growing small objects.
  GdrJson inputs = GdrJson::array();
  auto& list = inputs.get_ref<GdrJson::array_t&>();
  list.reserve(replay.inputs.size());
  for (const Input& input : replay.inputs) {
    GdrJson::object_t entry;
    entry.reserve(replay.positionMode ? 5 : 4);
    entry.emplace_back("frame", input.frame);
    entry.emplace_back("btn", jumpButton);
    entry.emplace_back("2p", !input.playerFlag);
    entry.emplace_back("down", input.pressed);
    if (replay.positionMode) {
      if (std::isfinite(input.xPosition)) entry.emplace_back("x", input.xPosition);
      else entry.emplace_back("xBits", std::bit_cast<uint32_t>(input.xPosition));
    }
    list.emplace_back(std::move(entry));
  }
  gdr["inputs"] = std::move(inputs);
  gdr["dava"] = {{"format", replay.positionMode ? "dava" : "qfr"},
                 {"frameInterval", std::bit_cast<uint32_t>(replay.frameInterval)},
                 {"speed", std::bit_cast<uint32_t>(replay.speed)}};
  return gdr;
}

GdrJson parseGdr(const std::vector<uint8_t>& bytes, ReplayFormat format) {
  GdrJson gdr;
  try {
    gdr = format == ReplayFormat::GdrJson ? GdrJson::parse(bytes.begin(), bytes.end()) : GdrJson::from_msgpack(bytes);
  } catch (const GdrJson::exception& error) {
    throw std::runtime_error(std::string(format == ReplayFormat::GdrJson ? "not valid JSON: " : "not valid MessagePack: ") + error.what());
  }
  if (!gdr.is_object()) throw std::runtime_error(std::string("a GDR replay is an object, not ") + gdr.type_name());
  return gdr;
}

std::string encodeGdr(const GdrJson& gdr, ReplayFormat format) {
  if (format == ReplayFormat::GdrMsgpack) {
    std::string bytes;
    GdrJson::to_msgpack(gdr, bytes);
    return bytes;
  }
  // Names from file names need not be UTF-8 (Windows' ANSI code page): replaced, not refused.
  return gdr.dump(2, ' ', false, GdrJson::error_handler_t::replace) + "\n";
}
