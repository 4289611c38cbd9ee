#pragma once
// GDR 1 reading, JSON and MessagePack alike, in two halves kept apart: a format's parser finds
// the document's values (by its library's events, or by hand for the common shape), and one
// Gdr1Reader makes of them what they mean. The reader puts inputs straight into the Replay,
// reads the keys it knows and keeps every other key, at the top level or of an input, as
// compact JSON text. The parsers see only its public calls. Inside the library only.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "gdr/gdr1_json_copy.h"
#include "gdr/gdr1_scalar.h"
#include "gdr/gdr_inputs.h"
#include "gdr/gdr_replay.h"

namespace gdr1 {

// The keys of an input that Dava reads, in the order of InputFields::values; OtherKey stands
// for any other key, another writer's.
enum InputKey : unsigned { Frame, Button, PlayerTwo, Down, X, XBits, OtherKey };
constexpr size_t inputKeyCount = OtherKey;

// One input's values under the keys Dava reads, as a parser found them.
struct InputFields {
  unsigned present = 0;               // a bit per InputKey that has come, 1 << key
  Scalar values[inputKeyCount] = {};  // the value of each key present

  bool has(InputKey key) const { return (present & 1u << key) != 0; }
  // Counts the key as come: false, and nothing changed, when it had come already.
  bool claim(InputKey key) {
    if (has(key)) return false;
    present |= 1u << key;
    return true;
  }
  // For the next input: no key has come. The values stay, unread until their keys come again.
  void clear() { present = 0; }
};

// A list's or object's number of elements when its header does not give it (JSON).
constexpr size_t unknownCount = static_cast<size_t>(-1);

class Gdr1Reader {
 public:
  // Reads into `result`. No list reserves room for more inputs than `sizeLimit`; with
  // `positionKeysAreOthers`, "x" and "xBits" are another writer's keys (see readAgain).
  Gdr1Reader(GdrReplay& result, size_t sizeLimit, bool positionKeysAreOthers);

  // The document's values in their order, as a format's library hands them over: a list or an
  // object opens (`elements` as its header says, or unknownCount), a key of the object open, a
  // single value, the innermost list or object closes. Each throws GdrError at what the reader
  // refuses.
  void open(bool object, size_t elements);
  void key(std::string_view text);
  void value(const Scalar& value);
  void close();

  // For a parser that reads the inputs by hand: which of Dava's keys an input's key is, and a
  // whole input of those keys (each once, single values) inside the "inputs" list, in place of
  // its open, keys, values and close. inputKeyOf tells the keys apart by length and first letter
  // before one comparison, as it runs for every key of millions of inputs.
  InputKey inputKeyOf(std::string_view text) const {
    const auto is = [&](InputKey key, const char* name) { return text == name ? key : OtherKey; };
    switch (text.size()) {
      case 1: return positionKeysAreOthers ? OtherKey : is(X, "x");
      case 2: return is(PlayerTwo, "2p");
      case 3: return is(Button, "btn");
      case 4: return is(Down, "down");
      case 5: return text[0] == 'f' ? is(Frame, "frame") : positionKeysAreOthers ? OtherKey : is(XBits, "xBits");
    }
    return OtherKey;
  }
  void input(const InputFields& fields) {
    ++out.readBy.inputsByHand;
    addInput(fields, {});
  }

  // The end of the document: what was kept for it is checked and said, and the header settled.
  void finish();
  // Whether the document must be read again with "x" and "xBits" as another writer's keys: in a
  // replay timed by frames they are, and whether it is, "dava" says, which may come after the
  // inputs (Dava's writers put it there).
  bool readAgain() const { return !positionKeysAreOthers && sawPositionKeys && !out.replay.positionMode; }

 private:
  enum class Section { None, Bot, Level, Dava, Inputs, Extra };

  void startExtra();
  void finishExtra();
  void writeExtra(const Scalar& value);
  void topValue(const Scalar& value);
  void innerValue(const Scalar& value);
  void davaValue(const Scalar& value);
  void addInput(const InputFields& fields, std::string_view extras);
  uint32_t positionBitsOf(const InputFields& fields);
  void note(std::string text) { out.notes.push_back(std::move(text)); }
  void ignoredValue(const char* expected, const Scalar& value, const std::string& place);
  void takeText(std::string& into, const Scalar& value, const std::string& place);
  void takeReal(double& into, const Scalar& value, const std::string& place);
  void takeWhole(int64_t& into, const Scalar& value, const std::string& place);
  void takeTruth(bool& into, const Scalar& value, const std::string& place);
  std::string inputPlace() const { return "input " + std::to_string(index); }
  std::string innerPlace() const { return inQuotes(topKey + "." + innerKey); }

  // The reading's state. Depths count the containers open: 1 is the top-level object, 2 a
  // value of its keys (the "inputs" list, the "bot", "level" and "dava" objects), 3 an input.

  // What is read into, and how.
  GdrReplay& out;
  const size_t sizeLimit;            // no list reserves room for more inputs than this
  const bool positionKeysAreOthers;  // "x" and "xBits" are another writer's keys

  // Where the events are.
  size_t depth = 0;                           // containers open
  size_t skippingAt = 0;                      // non-zero: inside a value that is not read, closing at this depth
  Section section = Section::None;            // what the value open at depth 2 is
  std::string topKey;                         // the top-level key of the value being read
  std::string innerKey;                       // its key at depth 2 (inside bot, level or dava)
  std::unordered_set<std::string> topKeys;    // the top-level keys so far, to tell a duplicate
  std::unordered_set<std::string> innerKeys;  // the keys so far of the object open at depth 2

  // The top level's keys that are read.
  bool sawFrameRate = false;  // "framerate" was given (settleHeader weighs it against "dava")

  // "dava", Dava's own extension: its two floats' bits are required.
  bool sawDava = false;
  bool davaPositions = false;                // "format" is "dava": a position replay
  std::optional<uint32_t> davaIntervalBits;  // "frameInterval"
  std::optional<uint32_t> davaSpeedBits;     // "speed"

  // The input being read by the events.
  size_t index = 0;              // its number among the inputs, for messages
  InputFields inputFields;       // its values under the keys Dava reads
  InputKey inputKey = OtherKey;  // the key the next value belongs to
  bool inputExtraOpen = false;   // inputExtra holds keys of this input (its object open)
  size_t inputExtraUntil = 0;    // non-zero: inside a list or object of such a key, closing at this depth
  std::string inputExtraKey;     // the last such key, for messages
  JsonCopy inputExtra;           // the input's keys Dava does not read, as one object

  // A top-level value of a key Dava does not read.
  std::string extraKey;  // its key
  JsonCopy extra;        // its value

  // What is checked or said once the document is read.
  bool sawPositionKeys = false;                // an input had "x" or "xBits" (readAgain)
  std::optional<std::string> positionProblem;  // the first input without a usable x, for a position replay
  size_t buttonsOutOfRange = 0;                // inputs left out for a button outside 0 to 255
  std::string firstButtonOutOfRange;           // where the first was
  size_t inputValuesAsNull = 0;                // values under inputs' other keys that JSON cannot hold
};

// An input whole, by the events or by hand: its values checked in the order of the messages, and
// the input added, or left out for a button Dava knows nothing of. Inline in every caller: out of
// line, reading the common shape takes longer (MessagePack's by about 15%).
[[gnu::always_inline]] inline void Gdr1Reader::addInput(const InputFields& fields, std::string_view extras) {
  sawPositionKeys = sawPositionKeys || fields.has(X) || fields.has(XBits);
  const auto place = [this] { return inputPlace(); };  // made only for a message
  if (!fields.has(Frame)) fail(place() + ": no \"frame\"");
  const auto frame = wholeNumber(fields.values[Frame]);
  if (!frame || *frame < std::numeric_limits<int32_t>::min() || *frame > std::numeric_limits<int32_t>::max())
    fail(place() + ": \"frame\" must be a whole number that fits 32 bits");
  if (!fields.has(Down)) fail(place() + ": no \"down\"");
  const auto down = truthValue(fields.values[Down]);
  if (!down) fail(place() + ": \"down\" must be true or false (found " + typeName(fields.values[Down].kind) + ")");
  const auto playerTwo = fields.has(PlayerTwo) ? truthValue(fields.values[PlayerTwo]) : std::optional<bool>(false);
  if (!playerTwo)
    fail(place() + ": \"2p\" must be true or false (found " + typeName(fields.values[PlayerTwo].kind) + ")");
  const auto button = fields.has(Button) ? wholeNumber(fields.values[Button]) : std::optional<int64_t>(gdrJumpButton);
  if (!button) fail(place() + ": \"btn\" must be a whole number");
  if (*button < 0 || *button > 255) {  // no button Dava knows of: left out, as other buttons are
    if (!buttonsOutOfRange++) firstButtonOutOfRange = place() + ", \"btn\" " + std::to_string(*button);
    ++index;
    return;
  }
  addGdrInput(out,
              {static_cast<int32_t>(*frame), positionBitsOf(fields), static_cast<uint8_t>(*button), *playerTwo, *down},
              extras);
  ++index;
}

// Whether the replay is timed by position is known only once "dava" is read, which may come
// after the inputs; so x is read wherever it is and a problem kept for later.
inline uint32_t Gdr1Reader::positionBitsOf(const InputFields& fields) {
  const auto place = [this] { return inputPlace(); };
  if (fields.has(XBits)) {
    if (const auto bits = floatBits(fields.values[XBits])) return *bits;
    if (!positionProblem) positionProblem = place() + ": \"xBits\" must be the 32-bit raw bits of a float";
    return 0;
  }
  if (fields.has(X)) {
    if (const auto x = realNumber(fields.values[X])) {
      const float position = static_cast<float>(*x);
      return bitsOfFloat(position);
    }
    if (!positionProblem)
      positionProblem = place() + ": \"x\" must be a number (found " + typeName(fields.values[X].kind) + ")";
    return 0;
  }
  if (!positionProblem) positionProblem = place() + ": no position \"x\" in a position replay";
  return 0;
}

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
