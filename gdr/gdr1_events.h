#pragma once
// GDR 1 reading, JSON and MessagePack alike: both formats' readers hand their values to one
// Gdr1Reader, which puts inputs straight into the Replay, reads the keys it knows and keeps every
// other key, at the top level or of an input, as compact JSON text. Inside the library only.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "gdr/gdr1_json_copy.h"
#include "gdr/gdr1_scalar.h"
#include "gdr/gdr_inputs.h"
#include "gdr/gdr_replay.h"
#include "platform/os_memory.h"

namespace gdr1 {

// Deeper nesting than any replay has is refused before it costs stack or memory.
constexpr size_t deepestNesting = 512;

enum class Section { None, Bot, Level, Dava, Inputs, Extra };

// The keys of one input that are read; a bit each for telling a duplicate.
enum InputKey : unsigned { Frame, Button, PlayerTwo, Down, X, XBits, InputKeyCount };
constexpr const char* inputKeyNames[InputKeyCount] = {"frame", "btn", "2p", "down", "x", "xBits"};

struct Gdr1Reader {
  Gdr1Reader(GdrReplay& result, size_t limit, bool positionsOfAnotherWriter)
      : out(result), sizeLimit(limit), positionKeysAreOthers(positionsOfAnotherWriter) {}
  GdrReplay& out;
  size_t sizeLimit;  // no list reserves more inputs than the bytes could hold
  // "x" and "xBits" are another writer's keys: the replay is timed by frames (see readAgain).
  bool positionKeysAreOthers;

  size_t depth = 0;       // containers open
  size_t skippingAt = 0;  // non-zero: inside a value that is not read, closing at this depth
  Section section = Section::None;
  std::string key;  // the key the next value belongs to (depth 1 and 2)
  std::unordered_set<std::string> topKeys, innerKeys;
  bool sawFrameRate = false, sawDava = false;

  // The input being read.
  size_t index = 0;
  unsigned inputKeysSeen = 0;
  int inputKey = -1;  // the InputKey of the next value, -1 for a key that is not read
  Scalar fields[InputKeyCount];
  bool sawPositionKeys = false;
  std::optional<std::string> positionProblem;  // the first input without a usable x
  size_t buttonsOutOfRange = 0;
  std::string firstButtonOutOfRange;

  // A top-level value of a key Dava does not read.
  JsonCopy extra;
  std::string extraKey;
  // The keys of the input being read that Dava does not read, as one object: open once the
  // first comes; while inside a list or object of theirs, the depth at which it closes.
  JsonCopy inputExtra;
  bool inputExtraOpen = false;
  size_t inputExtraUntil = 0;
  std::string inputExtraKey;
  size_t inputValuesAsNull = 0;

  std::string inputPlace() const { return "input " + std::to_string(index); }

  void note(std::string text) { out.notes.push_back(std::move(text)); }

  void startExtra() {
    extra.begin();
    extraKey = key;
    section = Section::Extra;
  }
  // Another writer's key is kept as valid UTF-8, the form it is written in again. Two keys
  // that differ only in their encoding would then be written as one duplicate key: the later
  // one is left out.
  void finishExtra() {
    section = Section::None;
    std::string name = utf8Text(extraKey);
    for (const auto& kept : out.info.extraKeys)
      if (kept.first == name) {
        note("the key " + inQuotes(name) + " of another writer left out: it appears twice once read as UTF-8");
        return;
      }
    out.info.extraKeys.emplace_back(std::move(name), extra.taken());
  }
  void writeExtra(const Scalar& value) {
    if (extra.scalar(value)) return;
    note(inQuotes(extraKey) +
         (value.kind == Scalar::Bytes ? " holds binary data" : " holds a number that is not finite") +
         ": kept as null");
  }

  void open(bool object, size_t elements) {
    if (++depth > deepestNesting) fail("values nested deeper than " + std::to_string(deepestNesting) + " levels");
    if (skippingAt) return;
    if (section == Section::Extra || inputExtraUntil) {
      (inputExtraUntil ? inputExtra : extra).open(object);
      return;
    }
    if (depth == 1) {
      if (!object) fail("a GDR replay is an object, not a list");
      return;
    }
    if (depth == 2) {
      if (key == "inputs") {
        if (object) fail("\"inputs\" must be a list (found an object)");
        section = Section::Inputs;
        if (elements != static_cast<size_t>(-1))
          reserveInputs(out.replay, std::min(elements, sizeLimit), osAdviseFreshBlock);
        return;
      }
      const Section known = key == "bot"     ? Section::Bot
                            : key == "level" ? Section::Level
                            : key == "dava"  ? Section::Dava
                                             : Section::None;
      if (known != Section::None) {
        if (!object) {
          note(inQuotes(key) + " is a list, not an object: left out");
          skippingAt = depth;
          return;
        }
        if (known == Section::Dava) sawDava = true;
        section = known;
        innerKeys.clear();
        return;
      }
      if (readsValueOf(key)) {  // kept as another writer's key, it would be written twice
        const std::string found = object ? "an object" : "a list";
        if (key == "framerate") fail("\"framerate\" must be a number (found " + found + ")");
        note(inQuotes(key) + " is " + found + ": left out");
        skippingAt = depth;
        return;
      }
      startExtra();
      extra.open(object);
      return;
    }
    if (section == Section::Inputs && depth == 3) {
      if (!object) fail(inputPlace() + " must be an object (found a list)");
      inputKeysSeen = 0;
      inputExtraOpen = false;
      return;
    }
    if (section == Section::Inputs && inputKey < 0) {  // the value of another writer's key
      inputExtra.open(object);
      inputExtraUntil = depth;
      return;
    }
    // A list or object inside bot, level, dava or an input. A position that is not a number is
    // kept as such, whatever it is: it matters only once the replay turns out to be timed by x.
    const Scalar container{object ? Scalar::Object : Scalar::List};
    if (section == Section::Inputs && (inputKey == X || inputKey == XBits))
      fields[inputKey] = container;
    else if (section == Section::Inputs && inputKey >= 0)
      fail(inputPlace() + ": " + inQuotes(inputKeyNames[inputKey]) + " must be " + expectedOf(inputKey) + " (found " +
           typeName(container.kind) + ")");
    if (section != Section::Inputs) note(innerPlace() + " is " + (object ? "an object" : "a list") + ": left out");
    skippingAt = depth;
  }

  void close() {
    if (skippingAt) {
      if (depth == skippingAt) skippingAt = 0;
      --depth;
      return;
    }
    const size_t closing = depth--;
    if (section == Section::Extra) {
      extra.close();
      if (closing == 2) finishExtra();
      return;
    }
    if (inputExtraUntil) {
      inputExtra.close();
      if (closing == inputExtraUntil) inputExtraUntil = 0;
      return;
    }
    if (section == Section::Inputs && closing == 3) return finishInput();
    if (closing == 2) section = Section::None;
  }

  void onKey(std::string_view text) {
    if (skippingAt) return;
    if (section == Section::Extra) {
      if (!extra.key(text)) fail("duplicate key " + inQuotes(text) + " inside " + inQuotes(extraKey));
      return;
    }
    if (inputExtraUntil) {
      if (!inputExtra.key(text))
        fail(inputPlace() + ": duplicate key " + inQuotes(text) + " inside " + inQuotes(inputExtraKey));
      return;
    }
    if (depth == 1) {
      if (!topKeys.emplace(text).second) fail("duplicate key " + inQuotes(text));
      key = text;
      return;
    }
    if (depth == 2) {
      if (!innerKeys.emplace(text).second) fail("duplicate key " + inQuotes(key + "." + std::string(text)));
      innerKey = text;
      return;
    }
    inputKey = inputKeyOf(text);
    if (inputKey >= 0) {
      if (inputKeysSeen & (1u << inputKey)) fail(inputPlace() + ": duplicate key " + inQuotes(text));
      inputKeysSeen |= 1u << inputKey;
      sawPositionKeys = sawPositionKeys || inputKey == X || inputKey == XBits;
      return;
    }
    if (!inputExtraOpen) {
      inputExtra.begin();
      inputExtra.open(true);
      inputExtraOpen = true;
    }
    if (!inputExtra.key(text)) fail(inputPlace() + ": duplicate key " + inQuotes(text));
    inputExtraKey = text;
  }
  std::string innerKey;

  // The InputKey of an input's key, -1 for a key that is not read: told apart by length and
  // first letter before one comparison, as this runs for every key of millions of inputs.
  int inputKeyOf(std::string_view text) const {
    const auto is = [&](InputKey k) { return text == inputKeyNames[k] ? static_cast<int>(k) : -1; };
    switch (text.size()) {
      case 1: return positionKeysAreOthers ? -1 : is(X);
      case 2: return is(PlayerTwo);
      case 3: return is(Button);
      case 4: return is(Down);
      case 5: return text[0] == 'f' ? is(Frame) : positionKeysAreOthers ? -1 : is(XBits);
    }
    return -1;
  }

  // An input that a format's reader took whole, as the events of its keys (each one that is
  // read, once: `keysSeen` has a bit per InputKey) and their values (in `fields`) would give it;
  // it has no key Dava does not read.
  void takeInput(unsigned keysSeen) {
    inputKeysSeen = keysSeen;
    sawPositionKeys = sawPositionKeys || (keysSeen & (1u << X | 1u << XBits)) != 0;
    inputExtraOpen = false;
    finishInput();
  }

  std::string innerPlace() const { return inQuotes(key + "." + innerKey); }

  static const char* expectedOf(int inputKey) {
    switch (inputKey) {
      case Frame: return "a whole number";
      case Button: return "a whole number";
      case X: return "a number";
      case XBits: return "the 32-bit raw bits of a float";
      default: return "true or false";
    }
  }

  void value(const Scalar& value) {
    if (skippingAt) return;
    if (section == Section::Extra) return writeExtra(value);
    if (depth == 0) fail(std::string("a GDR replay is an object, not ") + typeName(value.kind));
    if (depth == 1) return topValue(value);
    if (depth == 2) {
      if (section == Section::Inputs) fail(inputPlace() + " must be an object (found " + typeName(value.kind) + ")");
      return innerValue(value);
    }
    if (inputExtraUntil || inputKey < 0) {
      if (!inputExtra.scalar(value)) ++inputValuesAsNull;
      return;
    }
    fields[inputKey] = Scalar{value.kind, value.boolean, value.integer, value.whole, value.real};
  }

  void ignoredValue(const char* expected, const Scalar& value, const std::string& place) {
    note(place + " must be " + expected + " (found " + typeName(value.kind) + "): left out");
  }
  void takeText(std::string& into, const Scalar& value, const std::string& place) {
    if (value.kind == Scalar::Text)
      into.assign(value.text);
    else if (auto number = realNumber(value))
      into = rapidjsonNumberText(*number);
    else
      ignoredValue("a string", value, place);
  }
  static std::string rapidjsonNumberText(double number) {
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    if (number == std::trunc(number) && std::fabs(number) < 9.0e15)
      writer.Int64(static_cast<int64_t>(number));
    else
      writer.Double(number);
    return text.GetString();
  }
  void takeReal(double& into, const Scalar& value, const std::string& place) {
    if (auto number = realNumber(value))
      into = *number;
    else
      ignoredValue("a number", value, place);
  }
  void takeWhole(int64_t& into, const Scalar& value, const std::string& place) {
    if (auto number = wholeNumber(value))
      into = *number;
    else
      ignoredValue("a whole number", value, place);
  }
  void takeTruth(bool& into, const Scalar& value, const std::string& place) {
    if (auto truth = truthValue(value))
      into = *truth;
    else
      ignoredValue("true or false", value, place);
  }

  // The top-level keys whose single values the reader takes (and the writer writes itself).
  static bool readsValueOf(const std::string& name) {
    for (const char* known : {"framerate", "author", "description", "duration", "gameVersion", "seed", "coins", "ldm",
                              "platformer", "version"})
      if (name == known) return true;
    return false;
  }

  void topValue(const Scalar& value) {
    GdrInfo& info = out.info;
    const std::string place = inQuotes(key);
    if (key == "inputs") fail(std::string("\"inputs\" must be a list (found ") + typeName(value.kind) + ")");
    if (key == "framerate") {
      const auto rate = realNumber(value);
      if (!rate) fail(std::string("\"framerate\" must be a number (found ") + typeName(value.kind) + ")");
      info.frameRate = *rate;
      sawFrameRate = true;
    } else if (key == "author")
      takeText(info.author, value, place);
    else if (key == "description")
      takeText(info.description, value, place);
    else if (key == "duration")
      takeReal(info.duration, value, place);
    else if (key == "gameVersion")
      takeReal(info.gameVersion, value, place);
    else if (key == "seed")
      takeWhole(info.seed, value, place);
    else if (key == "coins")
      takeWhole(info.coins, value, place);
    else if (key == "ldm")
      takeTruth(info.ldm, value, place);
    else if (key == "platformer")
      takeTruth(info.platformer, value, place);
    else if (key == "version") {
      if (!realNumber(value)) ignoredValue("a number", value, place);  // this is GDR 1, whatever it says
    } else if (key == "bot" || key == "level" || key == "dava") {
      note(place + " must be an object (found " + typeName(value.kind) + "): left out");
    } else {
      startExtra();
      writeExtra(value);
      finishExtra();
    }
  }

  void innerValue(const Scalar& value) {
    GdrInfo& info = out.info;
    const std::string place = innerPlace();
    if (section == Section::Bot && innerKey == "name")
      takeText(info.botName, value, place);
    else if (section == Section::Bot && innerKey == "version")
      takeText(info.botVersion, value, place);
    else if (section == Section::Level && innerKey == "name")
      takeText(info.levelName, value, place);
    else if (section == Section::Level && innerKey == "id")
      takeWhole(info.levelId, value, place);
    else if (section == Section::Dava)
      davaValue(value);
    else
      note(place + " is not read: left out");
  }

  void davaValue(const Scalar& value) {
    GdrExactHeader& exact = davaExact;
    if (innerKey == "format") {
      davaPositions = value.kind == Scalar::Text && value.text == "dava";
    } else if (innerKey == "frameInterval" || innerKey == "speed") {
      const auto bits = floatBits(value);
      if (!bits) fail("\"dava." + innerKey + "\" must be the 32-bit raw bits of a float");
      (innerKey == "speed" ? exact.speedBits : exact.frameIntervalBits) = *bits;
      davaParts |= innerKey == "speed" ? 2 : 1;
    } else {
      note(innerPlace() + " is not read: left out");
    }
  }
  GdrExactHeader davaExact;
  bool davaPositions = false;
  unsigned davaParts = 0;

  void finishInput() {
    const auto place = [this] { return inputPlace(); };  // made only for a message
    const auto has = [&](InputKey k) { return (inputKeysSeen & (1u << k)) != 0; };
    if (!has(Frame)) fail(place() + ": no \"frame\"");
    const auto frame = wholeNumber(fields[Frame]);
    if (!frame || *frame < std::numeric_limits<int32_t>::min() || *frame > std::numeric_limits<int32_t>::max())
      fail(place() + ": \"frame\" must be a whole number that fits 32 bits");
    if (!has(Down)) fail(place() + ": no \"down\"");
    const auto down = truthValue(fields[Down]);
    if (!down) fail(place() + ": \"down\" must be true or false (found " + typeName(fields[Down].kind) + ")");
    const auto playerTwo = has(PlayerTwo) ? truthValue(fields[PlayerTwo]) : std::optional<bool>(false);
    if (!playerTwo) fail(place() + ": \"2p\" must be true or false (found " + typeName(fields[PlayerTwo].kind) + ")");
    const auto button = has(Button) ? wholeNumber(fields[Button]) : std::optional<int64_t>(gdrJumpButton);
    if (!button) fail(place() + ": \"btn\" must be a whole number");
    if (*button < 0 || *button > 255) {  // no button Dava knows of: left out, as other buttons are
      if (!buttonsOutOfRange++) firstButtonOutOfRange = place() + ", \"btn\" " + std::to_string(*button);
      ++index;
      return;
    }
    std::string extras;
    if (inputExtraOpen) {
      inputExtra.close();
      extras = inputExtra.taken();
      inputExtraOpen = false;
    }
    addGdrInput(out,
                {static_cast<int32_t>(*frame), positionBitsOf(has(X), has(XBits)), static_cast<uint8_t>(*button),
                 *playerTwo, *down},
                extras);
    ++index;
  }

  // Whether the replay is timed by position is known only once "dava" is read, which may come
  // after the inputs; so x is read wherever it is and a problem kept for later.
  uint32_t positionBitsOf(bool hasX, bool hasXBits) {
    const auto place = [this] { return inputPlace(); };
    if (hasXBits) {
      if (const auto bits = floatBits(fields[XBits])) return *bits;
      if (!positionProblem) positionProblem = place() + ": \"xBits\" must be the 32-bit raw bits of a float";
      return 0;
    }
    if (hasX) {
      if (const auto x = realNumber(fields[X])) {
        const float position = static_cast<float>(*x);
        return bitsOfFloat(position);
      }
      if (!positionProblem)
        positionProblem = place() + ": \"x\" must be a number (found " + typeName(fields[X].kind) + ")";
      return 0;
    }
    if (!positionProblem) positionProblem = place() + ": no position \"x\" in a position replay";
    return 0;
  }

  // A file without "inputs" is an empty replay: other writers leave the key out when there are none.
  void finish() {
    if (sawDava) {
      if (davaParts != 3) fail("\"dava\" must hold both frameInterval and speed");
      davaExact.positions = davaPositions;
      out.info.exact = davaExact;
    }
    settleHeader(out, sawFrameRate);
    out.replay.name = out.info.levelName;
    if (out.replay.positionMode && positionProblem) fail(*positionProblem);
    if (buttonsOutOfRange)
      note(std::to_string(buttonsOutOfRange) + " input" + (buttonsOutOfRange == 1 ? "" : "s") +
           " of buttons outside 0 to 255 left out (first: " + firstButtonOutOfRange + ")");
    if (inputValuesAsNull)
      note(std::to_string(inputValuesAsNull) + (inputValuesAsNull == 1 ? " value" : " values") +
           " under inputs' keys of another writer kept as null (binary data or a number that is not finite)");
  }

  // Whether the document must be read again with "x" and "xBits" as another writer's keys: in a
  // replay timed by frames they are, and whether it is, "dava" says, which may come after the
  // inputs (Dava's writers put it there).
  bool readAgain() const { return !positionKeysAreOthers && sawPositionKeys && !out.replay.positionMode; }
};

// The document's events, from its first byte on, by the format's library.
void readJsonEvents(Gdr1Reader& reader, const uint8_t* data, size_t size);
void readMsgpackEvents(Gdr1Reader& reader, const uint8_t* data, size_t size);

// The document as the format's writers make it, read without an event for each value of the
// inputs: a top-level object whose keys are plain strings and an "inputs" list of objects of the
// keys Dava reads with scalar values; any other value goes to the format's library alone. False
// at anything else (the reader is then spent): reading the file with the events again says what
// is wrong, so both ways of reading agree on every file.
bool readJsonCommonShape(Gdr1Reader& reader, const uint8_t* data, size_t size);
bool readMsgpackCommonShape(Gdr1Reader& reader, const uint8_t* data, size_t size);

}  // namespace gdr1
