#include "tools/gdr.h"

#include <bit>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

constexpr int jumpButton = 1;

[[noreturn]] void fail(const std::string& reason) { throw std::runtime_error(reason); }

std::string inputPlace(size_t index) { return "input " + std::to_string(index); }

// A whole number, also when a writer stored it as a float such as 120.0.
std::optional<int64_t> wholeNumber(const GdrJson& value) {
  if (value.is_number_unsigned()) {
    const uint64_t number = value.get<uint64_t>();
    if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  if (value.is_number_float()) {
    const double number = value.get<double>();
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9.0e15) return static_cast<int64_t>(number);
  }
  return std::nullopt;
}

// true/false, or the 1/0 that some writers use.
std::optional<bool> truthValue(const GdrJson& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (auto number = wholeNumber(value); number && (*number == 0 || *number == 1)) return *number == 1;
  return std::nullopt;
}

const GdrJson* member(const GdrJson& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

uint32_t rawBits(const GdrJson& dava, const char* key) {
  const GdrJson* value = member(dava, key);
  const auto number = value ? wholeNumber(*value) : std::nullopt;
  if (!number || *number < 0 || *number > 0xFFFFFFFF)
    fail(std::string("dava.") + key + " must be the 32-bit raw bits of a float");
  return static_cast<uint32_t>(*number);
}

// The header from dava's raw bits when they are there and still agree with "framerate" (an
// editor that changed the frame rate has made them stale); else 1 / framerate and speed 1.
bool readHeader(const GdrJson& gdr, const GdrJson* dava, Replay& replay) {
  const GdrJson* rate = member(gdr, "framerate");
  if (rate && !rate->is_number()) fail(std::string("\"framerate\" must be a number (found ") + rate->type_name() + ")");
  if (dava) {
    Replay exact;
    exact.frameInterval = std::bit_cast<float>(rawBits(*dava, "frameInterval"));
    exact.speed = std::bit_cast<float>(rawBits(*dava, "speed"));
    if (!rate || static_cast<float>(rate->get<double>()) == frameRateOf(exact)) {
      replay.frameInterval = exact.frameInterval;
      replay.speed = exact.speed;
      return true;
    }
  }
  const float frameRate = rate ? static_cast<float>(rate->get<double>()) : gdrDefaultFrameRate;
  if (!std::isfinite(frameRate) || frameRate <= 0.0f) fail("\"framerate\" must be a positive number of frames per second");
  replay.frameInterval = 1.0f / frameRate;
  replay.speed = 1.0f;
  return false;
}

float positionOf(const GdrJson& input, size_t index) {
  if (const GdrJson* bits = member(input, "xBits")) {
    const auto number = wholeNumber(*bits);
    if (!number || *number < 0 || *number > 0xFFFFFFFF) fail(inputPlace(index) + ": \"xBits\" must be the 32-bit raw bits of a float");
    return std::bit_cast<float>(static_cast<uint32_t>(*number));
  }
  const GdrJson* x = member(input, "x");
  if (!x) fail(inputPlace(index) + ": no position \"x\" in a position replay");
  if (!x->is_number()) fail(inputPlace(index) + ": \"x\" must be a number (found " + x->type_name() + ")");
  return static_cast<float>(x->get<double>());
}

}  // namespace

float frameRateOf(const Replay& replay) {
  const float step = replay.speed * replay.frameInterval;
  return 1.0f / step;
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

  GdrJson inputs = GdrJson::array();
  auto& list = inputs.get_ref<GdrJson::array_t&>();
  list.reserve(replay.inputs.size());
  for (const Input& input : replay.inputs) {
    GdrJson& entry = list.emplace_back(GdrJson::object());
    entry["frame"] = input.frame;
    entry["btn"] = jumpButton;
    entry["2p"] = !input.playerFlag;
    entry["down"] = input.pressed;
    if (replay.positionMode) {
      if (std::isfinite(input.xPosition)) entry["x"] = input.xPosition;
      else entry["xBits"] = std::bit_cast<uint32_t>(input.xPosition);
    }
  }
  gdr["inputs"] = std::move(inputs);
  gdr["dava"] = {{"format", replay.positionMode ? "dava" : "qfr"},
                 {"frameInterval", std::bit_cast<uint32_t>(replay.frameInterval)},
                 {"speed", std::bit_cast<uint32_t>(replay.speed)}};
  return gdr;
}

GdrReplay replayFromGdr(const GdrJson& gdr) {
  if (!gdr.is_object()) fail(std::string("a GDR replay is an object, not ") + gdr.type_name());
  const GdrJson* dava = member(gdr, "dava");
  if (dava && !dava->is_object()) dava = nullptr;  // someone else's "dava" key: not ours to read

  GdrReplay result;
  Replay& replay = result.replay;
  result.exactHeader = readHeader(gdr, dava, replay);
  if (dava) {
    const GdrJson* format = member(*dava, "format");
    replay.positionMode = format && format->is_string() && format->get_ref<const std::string&>() == "dava";
  }
  if (const GdrJson* level = member(gdr, "level"); level && level->is_object())
    if (const GdrJson* name = member(*level, "name"); name && name->is_string()) replay.name = name->get<std::string>();

  const GdrJson* inputs = member(gdr, "inputs");
  if (!inputs) fail("no \"inputs\" list");
  if (!inputs->is_array()) fail(std::string("\"inputs\" must be a list (found ") + inputs->type_name() + ")");
  replay.inputs.reserve(inputs->size());
  size_t index = 0;
  for (const GdrJson& input : *inputs) {
    if (!input.is_object()) fail(inputPlace(index) + " must be an object (found " + input.type_name() + ")");
    const GdrJson* frame = member(input, "frame");
    if (!frame) fail(inputPlace(index) + ": no \"frame\"");
    const auto frameNumber = wholeNumber(*frame);
    if (!frameNumber || *frameNumber < std::numeric_limits<int32_t>::min() || *frameNumber > std::numeric_limits<int32_t>::max())
      fail(inputPlace(index) + ": \"frame\" must be a whole number that fits 32 bits");
    const GdrJson* down = member(input, "down");
    if (!down) fail(inputPlace(index) + ": no \"down\"");
    const auto pressed = truthValue(*down);
    if (!pressed) fail(inputPlace(index) + ": \"down\" must be true or false");
    bool playerTwo = false;
    if (const GdrJson* second = member(input, "2p")) {
      const auto value = truthValue(*second);
      if (!value) fail(inputPlace(index) + ": \"2p\" must be true or false");
      playerTwo = *value;
    }
    int64_t button = jumpButton;
    if (const GdrJson* btn = member(input, "btn")) {
      const auto value = wholeNumber(*btn);
      if (!value) fail(inputPlace(index) + ": \"btn\" must be a whole number");
      button = *value;
    }
    if (button != jumpButton) {
      ++result.otherButtonInputs;
    } else {
      const float x = replay.positionMode ? positionOf(input, index) : 0.0f;
      replay.inputs.push_back(makeInput(static_cast<int32_t>(*frameNumber), *pressed, !playerTwo, x));
    }
    ++index;
  }
  return result;
}

GdrJson parseGdr(const std::vector<uint8_t>& bytes, ReplayFormat format) {
  GdrJson gdr;
  try {
    gdr = format == ReplayFormat::GdrJson ? GdrJson::parse(bytes.begin(), bytes.end()) : GdrJson::from_msgpack(bytes);
  } catch (const GdrJson::exception& error) {
    fail(std::string(format == ReplayFormat::GdrJson ? "not valid JSON: " : "not valid MessagePack: ") + error.what());
  }
  if (!gdr.is_object()) fail(std::string("a GDR replay is an object, not ") + gdr.type_name());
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
