// What a GDR 1 document's values mean: the Gdr1Reader (gdr1_events.h), for both formats.
#include "gdr/gdr1_events.h"

#include <algorithm>
#include <cmath>

#include "platform/os_memory.h"

namespace gdr1 {

namespace {

// Deeper nesting than any replay has is refused before it costs stack or memory.
constexpr size_t deepestNesting = 512;

// Indexed by InputKey, as inputFields.values is, so the order here must follow the enum's values.
constexpr const char* inputKeyNames[inputKeyCount] = {"frame", "btn", "2p", "down", "x", "xBits"};

const char* expectedOf(InputKey key) {
  switch (key) {
    case Frame: return "a whole number";
    case Button: return "a whole number";
    case X: return "a number";
    case XBits: return "the 32-bit raw bits of a float";
    default: return "true or false";
  }
}

// The top-level keys whose single values the reader takes (and the writer writes itself).
bool readsValueOf(const std::string& name) {
  // Keep this in step with the branches of topValue. A key read there but absent here would have a
  // list or object value kept as another writer's key. "version" is listed although its value is
  // only checked and then dropped.
  for (const char* known : {"framerate", "author", "description", "duration", "gameVersion", "seed", "coins", "ldm",
                            "platformer", "version"})
    if (name == known) return true;
  return false;
}

// A number as RapidJSON's writer writes it: a string value that another writer gave as a number
// is kept as that number's text.
std::string rapidjsonNumberText(double number) {
  rapidjson::StringBuffer text;
  rapidjson::Writer<rapidjson::StringBuffer> writer(text);
  // Whole numbers go through Int64 so that 3.0 becomes "3" and not "3.0". The bound lies just
  // below 2^53, where a double still holds each whole number exactly, and keeps the cast well
  // within int64_t.
  if (number == std::trunc(number) && std::fabs(number) < 9.0e15)
    writer.Int64(static_cast<int64_t>(number));
  else
    writer.Double(number);
  return text.GetString();
}

}  // namespace

Gdr1Reader::Gdr1Reader(GdrReplay& result, size_t limit, bool positionsOfAnotherWriter)
    : out(result), sizeLimit(limit), positionKeysAreOthers(positionsOfAnotherWriter) {}

// Called when a list or object starts. depth counts the open ones: 1 is the document, 2 a
// top-level value, 3 one input. Together with section and the last key it decides where the events
// that follow go.
void Gdr1Reader::open(bool object, size_t elements) {
  // Counting comes before the check for skipping, so close() stays paired with open() and the
  // limit holds inside left-out values too: level 512 passes, level 513 fails.
  if (++depth > deepestNesting) fail("values nested deeper than " + std::to_string(deepestNesting) + " levels");
  if (skippingAt) return;
  // Inside another writer's value the events are only copied. A nonzero inputExtraUntil means the
  // value belongs to an input, otherwise to a top-level key.
  if (section == Section::Extra || inputExtraUntil) {
    (inputExtraUntil ? inputExtra : extra).open(object);
    return;
  }
  if (depth == 1) {
    if (!object) fail("a GDR replay is an object, not a list");
    return;
  }
  if (depth == 2) {
    if (topKey == "inputs") {
      if (object) fail("\"inputs\" must be a list (found an object)");
      section = Section::Inputs;
      // The count is only what the file declares, so sizeLimit caps it: a declared four billion
      // with a limit of 100 reserves room for 100.
      if (elements != unknownCount) reserveInputs(out.replay, std::min(elements, sizeLimit), osAdviseFreshBlock);
      return;
    }
    const Section known = topKey == "bot"     ? Section::Bot
                          : topKey == "level" ? Section::Level
                          : topKey == "dava"  ? Section::Dava
                                              : Section::None;
    if (known != Section::None) {
      if (!object) {
        note(inQuotes(topKey) + " is a list, not an object: left out");
        // Remembers the depth of the unwanted container. Events are ignored until close() reaches
        // that same depth.
        skippingAt = depth;
        return;
      }
      // Set only for an object, so a "dava" that is a list gets a note and finish() does not ask
      // for its two values.
      if (known == Section::Dava) sawDava = true;
      section = known;
      // Duplicates are looked for within one object only: "bot" and "level" may both hold "name".
      innerKeys.clear();
      return;
    }
    if (readsValueOf(topKey)) {  // kept as another writer's key, it would be written twice
      const std::string found = object ? "an object" : "a list";
      // A wrong "framerate" refuses the file; the other keys of this group are left out with a
      // note.
      if (topKey == "framerate") fail("\"framerate\" must be a number (found " + found + ")");
      note(inQuotes(topKey) + " is " + found + ": left out");
      skippingAt = depth;
      return;
    }
    startExtra();
    extra.open(object);
    return;
  }
  if (section == Section::Inputs && depth == 3) {
    if (!object) fail(inputPlace() + " must be an object (found a list)");
    // Starts each input afresh, so a key counts as a duplicate only within the same input.
    inputFields.clear();
    inputExtraOpen = false;
    return;
  }
  if (section == Section::Inputs && inputKey == OtherKey) {  // the value of another writer's key
    // key() has already written the key into inputExtra, so only its value follows. The recorded
    // depth tells close() where that value ends.
    inputExtra.open(object);
    inputExtraUntil = depth;
    return;
  }
  // A list or object inside bot, level, dava or an input. A position that is not a number is
  // kept as such, whatever it is: it matters only once the replay turns out to be timed by x.
  const Scalar container{object ? Scalar::Object : Scalar::List};
  // Only the kind is kept; the contents are passed over because skippingAt is set below.
  if (section == Section::Inputs && (inputKey == X || inputKey == XBits))
    inputFields.values[inputKey] = container;
  else if (section == Section::Inputs)
    fail(inputPlace() + ": " + inQuotes(inputKeyNames[inputKey]) + " must be " + expectedOf(inputKey) + " (found " +
         typeName(container.kind) + ")");
  if (section != Section::Inputs) note(innerPlace() + " is " + (object ? "an object" : "a list") + ": left out");
  skippingAt = depth;
}

void Gdr1Reader::close() {
  if (skippingAt) {
    if (depth == skippingAt) skippingAt = 0;
    --depth;
    return;
  }
  // closing is the depth of the container that ends here, while depth is already its parent's.
  const size_t closing = depth--;
  if (section == Section::Extra) {
    extra.close();
    // Depth 2 is the whole value of the top-level key. In {"theirs":{"a":[]}} the list closes at 3
    // and leaves the copy open; the object closes at 2 and finishes it.
    if (closing == 2) finishExtra();
    return;
  }
  if (inputExtraUntil) {
    inputExtra.close();
    if (closing == inputExtraUntil) inputExtraUntil = 0;
    return;
  }
  if (section == Section::Inputs && closing == 3) {
    if (!inputExtraOpen) return addInput(inputFields, {});
    // Closes the object that key() opened in the copy. open() returns at depth 3 without passing
    // the input's own brace to inputExtra, so this close has to be made here.
    inputExtra.close();
    inputExtraOpen = false;
    return addInput(inputFields, inputExtra.taken());
  }
  // Ends "inputs", "bot", "level" or "dava", so that the next top-level key starts with no
  // section.
  if (closing == 2) section = Section::None;
}

void Gdr1Reader::key(std::string_view text) {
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
    topKey = text;
    return;
  }
  if (depth == 2) {
    if (!innerKeys.emplace(text).second) fail("duplicate key " + inQuotes(topKey + "." + std::string(text)));
    innerKey = text;
    return;
  }
  // What remains is a key of an input itself, at depth 3.
  inputKey = inputKeyOf(text);
  if (inputKey != OtherKey) {
    if (!inputFields.claim(inputKey)) fail(inputPlace() + ": duplicate key " + inQuotes(text));
    return;
  }
  // The copy is started at an input's first unknown key, so an input with known keys alone never
  // touches inputExtra.
  if (!inputExtraOpen) {
    inputExtra.startCopy();
    inputExtra.open(true);
    inputExtraOpen = true;
  }
  if (!inputExtra.key(text)) fail(inputPlace() + ": duplicate key " + inQuotes(text));
  inputExtraKey = text;
}

void Gdr1Reader::value(const Scalar& value) {
  if (skippingAt) return;
  // This comes before the depth checks, since inside another writer's value a scalar is copied at
  // whatever depth it stands.
  if (section == Section::Extra) return writeExtra(value);
  if (depth == 0) fail(std::string("a GDR replay is an object, not ") + typeName(value.kind));
  if (depth == 1) return topValue(value);
  if (depth == 2) {
    if (section == Section::Inputs) fail(inputPlace() + " must be an object (found " + typeName(value.kind) + ")");
    return innerValue(value);
  }
  // Either the scalar lies within a list or object being copied, or it is itself the value of an
  // unknown key.
  if (inputExtraUntil || inputKey == OtherKey) {
    // Counted here and reported once by finish(), so a file with thousands of such inputs gives
    // one note.
    if (!inputExtra.scalar(value)) ++inputValuesAsNull;
    return;
  }
  // Without its text, which lives only during the event: no key that is read takes a string.
  inputFields.values[inputKey] = Scalar{value.kind, value.boolean, value.integer, value.whole, value.real};
}

void Gdr1Reader::startExtra() {
  extra.startCopy();
  extraKey = topKey;
  section = Section::Extra;
}

// Another writer's key is kept as valid UTF-8, the form it is written in again. Two keys that
// differ only in their encoding would then be written as one duplicate key: the later one is
// left out.
void Gdr1Reader::finishExtra() {
  // Cleared before the search for a duplicate, since both ways out must leave the section.
  section = Section::None;
  std::string name = utf8Text(extraKey);
  for (const auto& kept : out.info.extraKeys)
    if (kept.first == name) {
      note("the key " + inQuotes(name) + " of another writer left out: it appears twice once read as UTF-8");
      return;
    }
  out.info.extraKeys.emplace_back(std::move(name), extra.taken());
}

void Gdr1Reader::writeExtra(const Scalar& value) {
  if (extra.scalar(value)) return;
  note(inQuotes(extraKey) +
       (value.kind == Scalar::Bytes ? " holds binary data" : " holds a number that is not finite") + ": kept as null");
}

// The take functions come here for a value of the wrong kind. They leave their target untouched,
// so the field keeps what it held before.
void Gdr1Reader::ignoredValue(const char* expected, const Scalar& value, const std::string& place) {
  note(place + " must be " + expected + " (found " + typeName(value.kind) + "): left out");
}

void Gdr1Reader::takeText(std::string& into, const Scalar& value, const std::string& place) {
  if (value.kind == Scalar::Text)
    into.assign(value.text);
  else if (auto number = realNumber(value))
    into = rapidjsonNumberText(*number);
  else
    ignoredValue("a string", value, place);
}

void Gdr1Reader::takeReal(double& into, const Scalar& value, const std::string& place) {
  if (auto number = realNumber(value))
    into = *number;
  else
    ignoredValue("a number", value, place);
}

void Gdr1Reader::takeWhole(int64_t& into, const Scalar& value, const std::string& place) {
  if (auto number = wholeNumber(value))
    into = *number;
  else
    ignoredValue("a whole number", value, place);
}

void Gdr1Reader::takeTruth(bool& into, const Scalar& value, const std::string& place) {
  if (auto truth = truthValue(value))
    into = *truth;
  else
    ignoredValue("true or false", value, place);
}

void Gdr1Reader::topValue(const Scalar& value) {
  GdrInfo& info = out.info;
  const std::string place = inQuotes(topKey);
  if (topKey == "inputs") fail(std::string("\"inputs\" must be a list (found ") + typeName(value.kind) + ")");
  if (topKey == "framerate") {
    const auto rate = realNumber(value);
    if (!rate) fail(std::string("\"framerate\" must be a number (found ") + typeName(value.kind) + ")");
    info.frameRate = *rate;
    // Tells finish() that a rate was given, which info.frameRate alone does not show.
    sawFrameRate = true;
  } else if (topKey == "author")
    takeText(info.author, value, place);
  else if (topKey == "description")
    takeText(info.description, value, place);
  else if (topKey == "duration")
    takeReal(info.duration, value, place);
  else if (topKey == "gameVersion")
    takeReal(info.gameVersion, value, place);
  else if (topKey == "seed")
    takeWhole(info.seed, value, place);
  else if (topKey == "coins")
    takeWhole(info.coins, value, place);
  else if (topKey == "ldm")
    takeTruth(info.ldm, value, place);
  else if (topKey == "platformer")
    takeTruth(info.platformer, value, place);
  else if (topKey == "version") {
    if (!realNumber(value)) ignoredValue("a number", value, place);  // this is GDR 1, whatever it says
  } else if (topKey == "bot" || topKey == "level" || topKey == "dava") {
    // A scalar opens no section, so for "dava" sawDava also stays false and the file is read as if
    // the key were absent.
    note(place + " must be an object (found " + typeName(value.kind) + "): left out");
  } else {
    // A scalar needs all three steps at once. For a list or object, open() does the first and
    // close() the last.
    startExtra();
    writeExtra(value);
    finishExtra();
  }
}

void Gdr1Reader::innerValue(const Scalar& value) {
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

void Gdr1Reader::davaValue(const Scalar& value) {
  if (innerKey == "format") {
    // Another text, or a value that is not text, means timing by frames and gives no note.
    davaPositions = value.kind == Scalar::Text && value.text == "dava";
  } else if (innerKey == "frameInterval" || innerKey == "speed") {
    // Unlike the other inner values, wrong bits refuse the file. Each key fills its own optional,
    // so the two may come in either order and finish() can tell when one is missing.
    const auto bits = floatBits(value);
    if (!bits) fail("\"dava." + innerKey + "\" must be the 32-bit raw bits of a float");
    (innerKey == "speed" ? davaSpeedBits : davaIntervalBits) = *bits;
  } else {
    note(innerPlace() + " is not read: left out");
  }
}

// A file without "inputs" is an empty replay: other writers leave the key out when there are none.
void Gdr1Reader::finish() {
  // Catches input that ended with a list or object still open.
  if (depth != 0) fail("the document is not complete");
  if (sawDava) {
    if (!davaIntervalBits || !davaSpeedBits) fail("\"dava\" must hold both frameInterval and speed");
    out.info.exact = GdrExactHeader{davaPositions, *davaIntervalBits, *davaSpeedBits};
  }
  // Must come after info.exact is filled, since the header is settled from what out holds by then.
  settleHeader(out, sawFrameRate);
  out.replay.name = out.info.levelName;
  // Keys may come in any order, so whether x matters is known only now. A bad position refuses a
  // replay timed by x and is ignored in one timed by frames.
  if (out.replay.positionMode && positionProblem) fail(*positionProblem);
  if (buttonsOutOfRange)
    note(std::to_string(buttonsOutOfRange) + " input" + (buttonsOutOfRange == 1 ? "" : "s") +
         " of buttons outside 0 to 255 left out (first: " + firstButtonOutOfRange + ")");
  if (inputValuesAsNull)
    note(std::to_string(inputValuesAsNull) + (inputValuesAsNull == 1 ? " value" : " values") +
         " under inputs' keys of another writer kept as null (binary data or a number that is not finite)");
}

}  // namespace gdr1
