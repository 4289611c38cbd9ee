#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "tools/gdr.h"

namespace {

constexpr int64_t jumpButton = 1;
// The MessagePack parser recurses once per level of nesting; a file nested deeper than any GDR
// replay would run it out of stack, so reading stops at this depth.
constexpr size_t deepestNesting = 512;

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

std::optional<uint32_t> floatBits(const GdrJson& value) {
  const auto number = wholeNumber(value);
  if (!number || *number < 0 || *number > 0xFFFFFFFF) return std::nullopt;
  return static_cast<uint32_t>(*number);
}

const GdrJson* member(const GdrJson& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

uint32_t rawBits(const GdrJson& dava, const char* key) {
  const GdrJson* value = member(dava, key);
  const auto bits = value ? floatBits(*value) : std::nullopt;
  if (!bits) fail(std::string("dava.") + key + " must be the 32-bit raw bits of a float");
  return *bits;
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
  replay.frameInterval = rateStep(frameRate);
  replay.speed = 1.0f;
  return false;
}

// The keys of one input that the bot uses, as read; empty when the input has no such key.
struct InputFields {
  std::optional<GdrJson> frame, down, playerTwo, button, x, xBits;

  std::optional<GdrJson>* slot(const std::string& key) {
    if (key == "frame") return &frame;
    if (key == "down") return &down;
    if (key == "2p") return &playerTwo;
    if (key == "btn") return &button;
    if (key == "x") return &x;
    if (key == "xBits") return &xBits;
    return nullptr;
  }
};

// The events of nlohmann's SAX parser for a GDR object: inputs go straight into the Replay,
// every other value is built into `metadata`. Depth 1 is the GDR object, depth 2 the values of
// its keys (the input list among them), depth 3 the values in the list (the inputs).
struct GdrEvents {
  GdrReplay& result;
  std::string error{};               // why reading stopped, when a handler stopped it
  size_t depth = 0;                // containers open
  std::vector<GdrJson*> building{};  // the metadata containers open, innermost last
  std::string currentKey{};          // the key the next value belongs to
  bool inInputs = false;           // inside the top-level "inputs" list
  bool sawInputs = false;
  size_t skippingAt = 0;           // non-zero: inside a value of an input that is not read, which closes at this depth
  InputFields fields{};              // of the input being read
  size_t index = 0;                // of the input being read
  size_t sizeLimit;                // no list reserves more inputs than the bytes could hold
  std::optional<std::string> positionProblem{};  // the first input without a usable x, reported only for positions

  bool stop(std::string reason) {
    error = std::move(reason);
    return false;
  }

  GdrJson& addToMetadata(GdrJson value) {
    GdrJson& parent = *building.back();
    if (parent.is_array()) return parent.emplace_back(std::move(value));
    return parent[currentKey] = std::move(value);
  }

  bool value(GdrJson value) {
    if (skippingAt) return true;
    if (depth == 0) return stop(std::string("a GDR replay is an object, not ") + value.type_name());
    if (inInputs) {
      if (depth == 2) return stop(inputPlace(index) + " must be an object (found " + value.type_name() + ")");
      if (auto* slot = fields.slot(currentKey)) *slot = std::move(value);
      return true;
    }
    addToMetadata(std::move(value));
    return true;
  }

  bool open(GdrJson empty, size_t elements) {
    if (++depth > deepestNesting) return stop("values nested deeper than " + std::to_string(deepestNesting) + " levels");
    if (skippingAt) return true;
    if (depth == 1) {
      if (!empty.is_object()) return stop("a GDR replay is an object, not array");
      result.metadata = GdrJson::object();
      building.push_back(&result.metadata);
      return true;
    }
    if (depth == 2 && empty.is_array() && currentKey == "inputs" && !sawInputs) {
      inInputs = sawInputs = true;
      if (elements != static_cast<size_t>(-1)) result.replay.inputs.reserve(std::min(elements, sizeLimit));
      return true;
    }
    if (inInputs) {
      if (depth == 3) {
        if (!empty.is_object()) return stop(inputPlace(index) + " must be an object (found array)");
        fields = {};
        return true;
      }
      // A list or object as the value of an input's key: kept, for its type, under a key the
      // bot reads; skipped whole either way.
      if (auto* slot = fields.slot(currentKey)) *slot = std::move(empty);
      skippingAt = depth;
      return true;
    }
    building.push_back(&addToMetadata(std::move(empty)));
    return true;
  }

  bool close() {
    if (skippingAt) {
      if (depth == skippingAt) skippingAt = 0;
      --depth;
      return true;
    }
    const size_t closing = depth--;
    if (inInputs && closing == 3) return finishInput();
    if (inInputs && closing == 2) {
      inInputs = false;
      return true;
    }
    building.pop_back();
    return true;
  }

  bool finishInput() {
    const std::string place = inputPlace(index);
    if (!fields.frame) return stop(place + ": no \"frame\"");
    const auto frame = wholeNumber(*fields.frame);
    if (!frame || *frame < std::numeric_limits<int32_t>::min() || *frame > std::numeric_limits<int32_t>::max())
      return stop(place + ": \"frame\" must be a whole number that fits 32 bits");
    if (!fields.down) return stop(place + ": no \"down\"");
    const auto pressed = truthValue(*fields.down);
    if (!pressed) return stop(place + ": \"down\" must be true or false");
    const auto playerTwo = fields.playerTwo ? truthValue(*fields.playerTwo) : std::optional<bool>(false);
    if (!playerTwo) return stop(place + ": \"2p\" must be true or false");
    const auto button = fields.button ? wholeNumber(*fields.button) : std::optional<int64_t>(jumpButton);
    if (!button) return stop(place + ": \"btn\" must be a whole number");
    ++index;
    if (*button != jumpButton) {
      ++result.otherButtonInputs;
      return true;
    }
    result.replay.inputs.push_back(makeInput(static_cast<int32_t>(*frame), *pressed, !*playerTwo, positionOf(place)));
    return true;
  }

  // Whether the replay is timed by position is known only once "dava" is read, which may come
  // after the inputs; so x is read wherever it is and a problem kept for later.
  float positionOf(const std::string& place) {
    if (fields.xBits) {
      if (const auto bits = floatBits(*fields.xBits)) return std::bit_cast<float>(*bits);
      if (!positionProblem) positionProblem = place + ": \"xBits\" must be the 32-bit raw bits of a float";
      return 0.0f;
    }
    if (fields.x && fields.x->is_number()) return static_cast<float>(fields.x->get<double>());
    if (!positionProblem)
      positionProblem = place + (fields.x ? std::string(": \"x\" must be a number (found ") + fields.x->type_name() + ")"
                                          : std::string(": no position \"x\" in a position replay"));
    return 0.0f;
  }

  // nlohmann's SAX interface.
  bool null() { return value(nullptr); }
  bool boolean(bool v) { return value(v); }
  bool number_integer(GdrJson::number_integer_t v) { return value(v); }
  bool number_unsigned(GdrJson::number_unsigned_t v) { return value(v); }
  bool number_float(GdrJson::number_float_t v, const GdrJson::string_t&) { return value(v); }
  bool string(GdrJson::string_t& v) { return value(std::move(v)); }
  bool binary(GdrJson::binary_t& v) { return value(GdrJson::binary(std::move(v))); }
  bool start_object(size_t elements) { return open(GdrJson::object(), elements); }
  bool start_array(size_t elements) { return open(GdrJson::array(), elements); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(GdrJson::string_t& k) {
    if (!skippingAt) currentKey = std::move(k);
    return true;
  }
  bool parse_error(size_t, const std::string&, const GdrJson::exception& exception) { return stop(exception.what()); }
};

}  // namespace

GdrReplay readGdr(const std::vector<uint8_t>& bytes, ReplayFormat format) {
  GdrReplay result;
  const bool json = format == ReplayFormat::GdrJson;
  GdrEvents events{.result = result, .sizeLimit = bytes.size() / 8};  // an input takes more than 8 bytes
  bool parsed;
  try {
    parsed = GdrJson::sax_parse(bytes.begin(), bytes.end(), &events,
                                json ? GdrJson::input_format_t::json : GdrJson::input_format_t::msgpack);
  } catch (const GdrJson::exception& exception) {  // thrown by the parser itself for some malformed input
    parsed = false;
    events.error = exception.what();
  }
  if (!parsed) {
    const bool syntax = events.error.rfind("[json.exception", 0) == 0;
    fail(syntax ? std::string(json ? "not valid JSON: " : "not valid MessagePack: ") + events.error : events.error);
  }

  const GdrJson& gdr = result.metadata;
  if (!events.sawInputs) {
    if (const GdrJson* inputs = member(gdr, "inputs")) fail(std::string("\"inputs\" must be a list (found ") + inputs->type_name() + ")");
    fail("no \"inputs\" list");
  }
  Replay& replay = result.replay;
  const GdrJson* dava = member(gdr, "dava");
  if (dava && !dava->is_object()) dava = nullptr;  // someone else's "dava" key: not ours to read
  result.exactHeader = readHeader(gdr, dava, replay);
  if (const GdrJson* timing = dava ? member(*dava, "format") : nullptr)
    replay.positionMode = timing->is_string() && timing->get_ref<const std::string&>() == "dava";
  if (const GdrJson* level = member(gdr, "level"))
    if (const GdrJson* name = member(*level, "name"); name && name->is_string()) replay.name = name->get<std::string>();
  if (replay.positionMode && events.positionProblem) fail(*events.positionProblem);
  if (!replay.positionMode)
    for (Input& input : replay.inputs) input.xPosition = 0.0f;  // someone else's "x": frames time these inputs
  return result;
}
