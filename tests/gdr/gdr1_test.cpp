// GDR 1, as JSON and as MessagePack: the keys and types every file carries, frame rates, names
// in UTF-8, and what the reader refuses.
#include <bit>
#include <cmath>
#include <nlohmann/json.hpp>

#include "fuzz/fuzz_gdr_check.h"
#include "gdr/gdr1_reader.h"
#include "host/game_build.h"
#include "tests/gdr/gdr_test_support.h"

namespace {

using Json = nlohmann::ordered_json;
// Most checks below loop over both formats, so that a value or message that differs between JSON
// and MessagePack fails under the name of its format.
constexpr GdrFormat gdr1Formats[] = {GdrFormat::Json, GdrFormat::Msgpack};

const char* nameOf(GdrFormat format) { return format == GdrFormat::Json ? "JSON" : "MessagePack"; }

// nlohmann-json parses strictly: invalid UTF-8 in a string is an error there.
Json parsed(const Bytes& bytes, GdrFormat format) {
  // Both calls throw on malformed input, which fails the test that asked. Json is the ordered
  // kind: it keeps keys as the file has them, and comparing two objects compares the order of
  // their keys as well. The MessagePack side does not check strings for UTF-8; there the tests
  // rely on comparing the bytes.
  return format == GdrFormat::Json ? Json::parse(bytes) : Json::from_msgpack(bytes);
}

// The text goes through the library's parser, so text that is not JSON throws Json::exception
// here. A repeated key is down to one by then, and numbers keep their kind: 120.0 becomes a
// MessagePack float, 1 an integer.
Bytes msgpackOf(const char* json) { return Json::to_msgpack(Json::parse(json)); }

Bytes encoded(const char* json, GdrFormat format) {
  // JSON goes to the reader as the literal has it, with its spacing, escapes and repeated keys;
  // the MessagePack form has lost all three.
  return format == GdrFormat::Json ? bytesOf(json) : msgpackOf(json);
}

TEST(Gdr1Test, EveryRequiredKeyIsWrittenWithItsType) {
  // The two inputs differ in both flags, so that swapped or fixed values show: the flags true,
  // true come out as "2p": false with "down": true, and false, false as the opposite.
  const GdrReplay gdr =
      gdrFromReplay(frameReplay({makeInput(10, true, true), makeInput(70, false, false)}), gameBuildVersion);
  // Number stands for whole numbers and floats alike, since the check uses is_number(). The exact
  // values of some keys are compared after the loop.
  enum Type { Number, Text, Truth, Object, List };
  struct Key {
    // One level of nesting is all the loop below can follow: it splits at the first slash and
    // looks up two parts at most.
    const char* path;  // "bot/name": a key of the object under "bot"
    Type type;
  };
  const Key keys[] = {
      {"gameVersion", Number}, {"description", Text}, {"version", Number},   {"duration", Number},
      {"bot", Object},         {"bot/name", Text},    {"bot/version", Text}, {"level", Object},
      {"level/id", Number},    {"level/name", Text},  {"author", Text},      {"seed", Number},
      {"coins", Number},       {"ldm", Truth},        {"framerate", Number}, {"inputs", List},
  };
  for (const GdrFormat format : gdr1Formats) {
    // The trace adds the format to each failure message inside this scope; the inner one adds the
    // key.
    SCOPED_TRACE(nameOf(format));
    const Written out = written(gdr, format);
    // A plain frame replay loses nothing in either format, so the writer has nothing to warn
    // about.
    EXPECT_TRUE(out.warnings.empty());
    const Json json = parsed(out.bytes, format);
    for (const Key& key : keys) {
      SCOPED_TRACE(key.path);
      const std::string path = key.path;
      // For "bot/name" the slash is at 3 and the parts are "bot" and "name". For "author" find()
      // gives npos, substr(0, npos) is the whole path, and the second part is empty.
      const size_t slash = path.find('/');
      const Json* value = &json;
      for (const std::string& part :
           {path.substr(0, slash), slash == std::string::npos ? "" : path.substr(slash + 1)}) {
        if (part.empty()) continue;
        // This has to be an ASSERT and come before the lookup: operator[] on a const Json requires
        // the key to exist. contains() is also false when the value is not an object, so a "bot"
        // of the wrong type stops here too.
        ASSERT_TRUE(value->contains(part));
        value = &(*value)[part];
      }
      const bool right = key.type == Number   ? value->is_number()
                         : key.type == Text   ? value->is_string()
                         : key.type == Truth  ? value->is_boolean()
                         : key.type == Object ? value->is_object()
                                              : value->is_array();
      EXPECT_TRUE(right) << value->dump();
    }
    // Compared as doubles without tolerance: a float 2.113 merely widened to double would be a
    // slightly different number and fail.
    EXPECT_EQ(json["gameVersion"], 2.113);
    EXPECT_EQ(json["bot"]["name"], "Dava");
    EXPECT_EQ(json["level"]["name"], "Level");
    // The length in seconds is that of the last input: frame 70 at 60 frames a second, about
    // 1.167.
    EXPECT_DOUBLE_EQ(json["duration"].get<double>(), 70 / 60.0);
    // The objects are ordered, so this also fixes the order in which an input's keys are written:
    // frame, btn, 2p, down.
    EXPECT_EQ(json["inputs"], Json::parse(R"([{"frame": 10, "btn": 1, "2p": false, "down": true},
                                               {"frame": 70, "btn": 1, "2p": true, "down": false}])"));
    // Dava's own extension keeps the exact header floats.
    EXPECT_EQ(json["dava"], Json::parse(R"({"format": "qfr", "frameInterval": 1015580809, "speed": 1065353216})"));
  }
}

TEST(Gdr1Test, FrameRateIsTheShortestDecimalThatGivesTheStepBack) {
  struct Case {
    const char* name;
    // The step of a frame is speed times frameInterval, and the written rate is its inverse: 0.5
    // times 1/30 is 1/60, so "60" is expected at double speed.
    float frameInterval, speed;
    const char* written;  // as the JSON file holds it
  };
  // In the rows with a round rate the inverse of the float step may be slightly off that rate, and
  // the short form is still expected. 0.0166666 is too far from 1/60 for "60" to give it back, so
  // it needs the digits of 60.00024. A step of 0 has no inverse and takes 240.
  const Case cases[] = {
      {"60 fps", 1.0f / 60, 1, "60"},
      {"240 fps", 1.0f / 240, 1, "240"},
      {"59.94 fps", 1.0f / 59.94f, 1, "59.94"},
      {"144 fps", 1.0f / 144, 1, "144"},
      {"30 fps at double speed", 1.0f / 30, 0.5f, "60"},
      {"0.004 s", 0.004f, 1, "250"},
      {"an interval no round rate gives", 0.0166666f, 1, "60.00024"},
      {"no step: the default", 0.0f, 1, "240"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Replay replay = frameReplay({makeInput(1, true, true)}, c.frameInterval, c.speed);
    const double rate = recognisableFrameRate(replay);
    const Bytes json = written(gdrFromReplay(replay, gameBuildVersion), GdrFormat::Json).bytes;
    const std::string text(json.begin(), json.end());
    // The comma and newline after the number matter: without them a search for 60 would also find
    // 60.00024. They also mean that the rate is not the last key and that the JSON is written one
    // key to a line.
    EXPECT_NE(text.find(std::string("\"framerate\": ") + c.written + ",\n"), std::string::npos) << text;
    // Multiplied as floats, because the check below asks for the very same float and not for a
    // near one.
    const float step = c.speed * c.frameInterval;
    // A step of 0 is left out: the default rate of 240 gives a step of 1/240, not 0.
    if (step > 0) {
      // The rate is narrowed to float before dividing. A rate that is one float step off the
      // original fails.
      EXPECT_EQ(1.0f / static_cast<float>(rate), step) << rate;  // the rate gives the step back
    }
    // Read back, the exact floats win while the rate still agrees with them.
    const GdrReplay back = read(json, GdrFormat::Json);
    // The rate cannot tell 1/30 at speed 0.5 from 1/60 at speed 1, as both write 60. The flag says
    // that interval and speed came from the extension instead.
    EXPECT_TRUE(back.exactHeader);
    // Comparing the bits is stricter than comparing values, which takes 0 and -0 for equal.
    EXPECT_EQ(std::bit_cast<uint32_t>(back.replay.frameInterval), std::bit_cast<uint32_t>(c.frameInterval));
    EXPECT_EQ(std::bit_cast<uint32_t>(back.replay.speed), std::bit_cast<uint32_t>(c.speed));
  }
  // Without Dava's extension the rate alone gives the header.
  const GdrReplay other = read(bytesOf(R"({"framerate": 59.94, "inputs": []})"), GdrFormat::Json);
  // With only a rate to go by, the whole step goes into the interval and the speed is 1.
  EXPECT_EQ(other.replay.frameInterval, 1.0f / 59.94f);
  EXPECT_EQ(other.replay.speed, 1.0f);
}

TEST(Gdr1Test, NamesAreWrittenAsUtf8) {
  struct Case {
    const char* name;
    // The name as the replay holds it, as raw bytes in an unknown encoding, and below it the bytes
    // both formats must carry.
    std::string level;
    std::string utf8;
  };
  // A name that is valid UTF-8 as a whole stays as it is; otherwise each of its bytes is read as
  // Windows-1252. So "\xC3(" is not repaired but becomes two characters, C3 83 and the bracket.
  // Overlong forms and surrogates count as invalid, and byte 81, which the code page does not
  // define, becomes U+0081.
  const Case cases[] = {
      {"ASCII stays", "Cycles", "Cycles"},
      {"UTF-8 stays", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"Windows-1252 letters", "\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
      {"Windows-1252's euro sign", "5\x80", "5\xE2\x82\xAC"},
      {"a byte the code page leaves undefined", "a\x81", "a\xC2\x81"},
      {"a cut UTF-8 sequence", "\xC3(", "\xC3\x83("},
      {"an overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {"a surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8Text(c.level), c.utf8);
    // No inputs are needed, as only the name is under test; it also shows that a replay without
    // inputs can be written.
    Replay replay = frameReplay({});
    replay.name = c.level;
    for (const GdrFormat format : gdr1Formats) {
      // The converted name is checked in the finished file as well as from utf8Text() alone, so a
      // writer that skipped the conversion would fail here.
      const Json json = parsed(written(gdrFromReplay(replay, gameBuildVersion), format).bytes, format);
      EXPECT_EQ(json["level"]["name"], c.utf8) << nameOf(format);
    }
  }
}

TEST(Gdr1Test, ReadingIsLenientWithOtherWriters) {
  struct Case {
    const char* name;
    const char* json;
    // Counts the jump inputs kept in replay.inputs; inputs of other buttons are held elsewhere.
    size_t inputs;
    const char* note;  // the one note, or ""
  };
  // Values that can be understood pass in silence, an unusable one is left out with a note, and
  // the rest of the file is still read. Of the three inputs with buttons, 300 and -1 do not fit a
  // byte and are dropped; the one without "btn" counts as button 1, so one remains. Both drops
  // share one note that names the first.
  const Case cases[] = {
      {"inputs alone", R"({"inputs": [{"frame": 1, "down": true}]})", 1, ""},
      {"no inputs list, as other writers leave it out of an empty replay", R"({"author": "a", "framerate": 60})", 0,
       ""},
      {"1 and 0 for true and false", R"({"ldm": 1, "inputs": [{"frame": 1, "down": 1, "2p": 0}]})", 1, ""},
      {"a frame written as a float", R"({"inputs": [{"frame": 120.0, "down": false}]})", 1, ""},
      {"a bot version as a number", R"({"bot": {"name": "b", "version": 2}, "inputs": []})", 0, ""},
      {"a seed that is text", R"({"seed": "abc", "inputs": []})", 0,
       "\"seed\" must be a whole number (found a string): left out"},
      {"bot that is not an object", R"({"bot": "someone", "inputs": []})", 0,
       "\"bot\" must be an object (found a string): left out"},
      {"a key of level Dava does not read", R"({"level": {"hash": 5}, "inputs": []})", 0,
       "\"level.hash\" is not read: left out"},
      {"buttons past what a byte holds",
       R"({"inputs": [{"frame": 1, "btn": 300, "down": true}, {"frame": 2, "down": true},
                      {"frame": 3, "btn": -1, "down": false}]})",
       1, "2 inputs of buttons outside 0 to 255 left out (first: input 0, \"btn\" 300)"},
      {"unknown keys of inputs", R"({"inputs": [{"frame": 1, "down": true, "extra": [1]}]})", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const GdrFormat format : gdr1Formats) {
      // Notes are compared word for word in both formats, so the reader has to describe a
      // MessagePack value in the same words as its JSON twin.
      const GdrReplay gdr = read(encoded(c.json, format), format);
      EXPECT_EQ(gdr.replay.inputs.size(), c.inputs) << nameOf(format);
      if (*c.note) {
        // Stops the test when the list is empty, before notes[0] is touched, and also catches a
        // second note that the table does not expect.
        ASSERT_EQ(gdr.notes.size(), 1u) << nameOf(format);
        EXPECT_EQ(gdr.notes[0], c.note);
      } else {
        EXPECT_TRUE(gdr.notes.empty()) << (gdr.notes.empty() ? "" : gdr.notes[0]);
      }
    }
  }
}

// An "x" or "xBits" that is not a number is the same whatever it holds: of no matter in a frame
// replay, a refusal in a position replay.
TEST(Gdr1Test, APositionThatIsNotANumberIsTreatedAlikeWhateverItHolds) {
  struct Kind {
    const char* value;
    // The reader's words for the type. They show up in the refusal of "x" only; that of "xBits" is
    // the same for each kind.
    const char* found;
  };
  const Kind kinds[] = {{"[1]", "a list"},
                        {"{\"a\": 1}", "an object"},
                        {"\"1\"", "a string"},
                        {"null", "null"},
                        {"true", "true or false"}};
  // Format "dava" marks a position replay, where "qfr" marks one timed by frames. The two numbers
  // are the raw bits of the floats 1/60 and 1. The text ends in a comma so that it can stand
  // directly before the inputs.
  const std::string positions = R"("dava": {"format": "dava", "frameInterval": 1015580809, "speed": 1065353216}, )";
  for (const Kind& kind : kinds) {
    for (const std::string key : {"x", "xBits"}) {
      SCOPED_TRACE(key + " " + kind.value);
      // For "x" and the first kind this builds "inputs": [{"frame": 0, "down": true, "x": [1]}],
      // used below with and without the position header.
      const std::string inputs = R"("inputs": [{"frame": 0, "down": true, ")" + key + "\": " + kind.value + "}]";
      const std::string refusal = key == "x" ? std::string("input 0: \"x\" must be a number (found ") + kind.found + ")"
                                             : "input 0: \"xBits\" must be the 32-bit raw bits of a float";
      for (const GdrFormat format : gdr1Formats) {
        // Without the header the file is a frame replay: the odd value is no reason to drop the
        // input, let alone the file.
        EXPECT_EQ(read(encoded(("{" + inputs + "}").c_str(), format), format).replay.inputs.size(), 1u)
            << nameOf(format);
        // The same inputs with the header in front: a position is now needed, so the whole file is
        // refused, and the message gives the input's index.
        EXPECT_EQ(readError(encoded(("{" + positions + inputs + "}").c_str(), format), format), refusal)
            << nameOf(format);
      }
    }
  }
}

// Another writer's keys are written back as UTF-8: two that differ only in their encoding would
// come out as one key twice, so the later is left out and the file written reads back.
TEST(Gdr1Test, KeysOfAnotherWriterThatAreOneInUtf8AreKeptOnce) {
  for (const GdrFormat format : gdr1Formats) {
    SCOPED_TRACE(nameOf(format));
    // The source is JSON in both rounds; the loop's format is the one written afterwards. The
    // second key holds the single byte E9, which is the same letter in Windows-1252 as C3 A9 in
    // UTF-8.
    const GdrReplay gdr = read(bytesOf("{\"k\xC3\xA9\": 1, \"k\xE9\": 2, \"inputs\": []}"), GdrFormat::Json);
    ASSERT_EQ(gdr.info.extraKeys.size(), 1u);
    EXPECT_EQ(gdr.info.extraKeys[0].first, "k\xC3\xA9");
    // The first key in the file wins, hence 1 and not 2. Values of such keys are held as JSON
    // text.
    EXPECT_EQ(gdr.info.extraKeys[0].second, "1");
    ASSERT_EQ(gdr.notes.size(), 1u);
    EXPECT_EQ(gdr.notes[0], "the key \"k\xC3\xA9\" of another writer left out: it appears twice once read as UTF-8");
    const Bytes bytes = written(gdr, format).bytes;
    // The reader refuses a repeated key, so a file that carried both would throw here.
    EXPECT_NO_THROW(read(bytes, format));
  }
}

// The library's own parser keeps one value of a repeated key without a word, so the refusal has to
// come from the reader itself, at whatever depth the key is.
TEST(Gdr1Test, DuplicateKeysAreRefusedWhereverTheyAre) {
  struct Case {
    const char* name;
    Bytes bytes;
    GdrFormat format;
    const char* error;
  };
  // MessagePack writers cannot be made to repeat a key, so these maps are written out byte by byte.
  const Bytes twoInputLists = {0x82, 0xA6, 'i', 'n', 'p', 'u', 't', 's', 0x90,
                               0xA6, 'i',  'n', 'p', 'u', 't', 's', 0x90};
  // The map header of the input counts three entries, since the repeated key is an entry of its
  // own.
  const Bytes twoDowns = {0x81, 0xA6, 'i', 'n', 'p', 'u',  't', 's',  0x91,  // {"inputs": [
                          0x83, 0xA5, 'f', 'r', 'a', 'm',  'e', 0x01,        //   {"frame": 1,
                          0xA4, 'd',  'o', 'w', 'n', 0xC3,                   //    "down": true,
                          0xA4, 'd',  'o', 'w', 'n', 0xC2};                  //    "down": false}]}
  // The message tells where the key is: a dotted path for objects the reader knows, "input 0:" for
  // an input, and "inside" with the outermost unknown key for anything nested below it. Keys that
  // Dava does not read are held to the same rule.
  const Case cases[] = {
      {"top level", bytesOf(R"({"inputs": [], "author": "a", "author": "b"})"), GdrFormat::Json,
       "duplicate key \"author\""},
      {"two input lists", twoInputLists, GdrFormat::Msgpack, "duplicate key \"inputs\""},
      {"inside bot", bytesOf(R"({"bot": {"name": "a", "name": "b"}, "inputs": []})"), GdrFormat::Json,
       "duplicate key \"bot.name\""},
      {"a key of an input", twoDowns, GdrFormat::Msgpack, "input 0: duplicate key \"down\""},
      {"an unknown key of an input", bytesOf(R"({"inputs": [{"frame": 1, "down": true, "q": 1, "q": 2}]})"),
       GdrFormat::Json, "input 0: duplicate key \"q\""},
      {"deep in another writer's key", bytesOf(R"({"inputs": [], "x": [{"a": {"b": 1, "b": 2}}]})"), GdrFormat::Json,
       "duplicate key \"b\" inside \"x\""},
      {"deep in another writer's key of an input",
       bytesOf(R"({"inputs": [{"frame": 1, "down": true, "q": [{"r": 1, "r": 2}]}]})"), GdrFormat::Json,
       "input 0: duplicate key \"r\" inside \"q\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // readError() gives the refusal's text, or "read" when there was none, so a file wrongly
    // accepted shows up as a plain mismatch.
    EXPECT_EQ(readError(c.bytes, c.format), c.error);
  }
}

TEST(Gdr1Test, DataAfterTheDocumentIsRefused) {
  // The document takes 9 bytes: one for the map, seven for the key, one for the empty list. So
  // whatever follows begins at byte 9, counted from 0.
  Bytes msgpackTail = msgpackOf(R"({"inputs": []})");
  msgpackTail.push_back(0x00);
  Bytes msgpackTwice = msgpackOf(R"({"inputs": []})");
  // Another complete document, so that a reader that goes on to the next value meets nothing
  // malformed and must refuse it for its place alone.
  const Bytes second = msgpackOf("{}");
  msgpackTwice.insert(msgpackTwice.end(), second.begin(), second.end());
  struct Case {
    const char* name;
    Bytes bytes;
    GdrFormat format;
    const char* error;  // "read" when the bytes are a replay
  };
  // {"inputs": []} is 14 bytes long, so a second object is reported at byte 14. With a space
  // before the x the report says 15: white space is skipped and the first byte of real data is
  // named. The NUL is added as a character, because inside a C string literal it would end the
  // text.
  const Case cases[] = {
      {"a word after the object", bytesOf(R"({"inputs": []} x)"), GdrFormat::Json,
       "data after the end of the JSON document, at byte 15"},
      {"a second object", bytesOf(R"({"inputs": []}{})"), GdrFormat::Json,
       "data after the end of the JSON document, at byte 14"},
      {"a NUL after the object", bytesOf(std::string(R"({"inputs": []})") + '\0'), GdrFormat::Json,
       "data after the end of the JSON document, at byte 14"},
      {"white space after the object", bytesOf("{\"inputs\": []}\n \t\r\n"), GdrFormat::Json, "read"},
      {"a byte order mark before it", bytesOf("\xEF\xBB\xBF{\"inputs\": []}"), GdrFormat::Json, "read"},
      {"a byte after the map", msgpackTail, GdrFormat::Msgpack,
       "data after the end of the MessagePack document, at byte 9"},
      {"a second map", msgpackTwice, GdrFormat::Msgpack, "data after the end of the MessagePack document, at byte 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readError(c.bytes, c.format), c.error);
  }
}

// Every prefix of a small file is refused with a reason; none crashes or reads a replay.
TEST(Gdr1Test, AFileCutAtAnyLengthIsRefused) {
  const GdrReplay gdr =
      gdrFromReplay(frameReplay({makeInput(3, true, true), makeInput(9, false, false)}), gameBuildVersion);
  for (const GdrFormat format : gdr1Formats) {
    SCOPED_TRACE(nameOf(format));
    const Bytes whole = written(gdr, format).bytes;
    // Starts at 0, the empty file, and stops one byte short of the whole.
    for (size_t length = 0; length < whole.size(); ++length) {
      // A JSON file may lose its last newline, which is only white space.
      if (format == GdrFormat::Json && length == whole.size() - 1) continue;
      const std::string error = readError(Bytes(whole.begin(), whole.begin() + static_cast<long>(length)), format);
      EXPECT_NE(error, "read") << length << " of " << whole.size() << " bytes";
      // A refusal must carry a reason; an empty text would pass the check above.
      EXPECT_FALSE(error.empty());
    }
    // The uncut file reads, so the refusals above are due to the cut and not to the file itself.
    EXPECT_EQ(read(whole, format).replay.inputs.size(), 2u);
  }
}

// Between the two GDR 1 forms everything Dava reads and every other writer's top-level key is
// kept; other buttons travel beside the jump inputs, in their places.
TEST(Gdr1Test, JsonToMessagePackAndBackKeepsTheReplay) {
  // The jump input stands between inputs of buttons 2 and 3, so a writer that put one group after
  // the other would change the order. "future" is a key Dava does not know, with a null, a
  // fraction and a string inside a list.
  const char* json = R"({"author": "a", "description": "d", "gameVersion": 2.2, "seed": -3, "coins": 2, "ldm": true,
      "platformer": true, "bot": {"name": "other", "version": "4.1"}, "level": {"id": 99, "name": "Lv"},
      "framerate": 120, "future": {"k": [true, null, 1.5, "s"]},
      "inputs": [{"frame": 1, "btn": 2, "down": true}, {"frame": 2, "btn": 1, "2p": true, "down": true},
                 {"frame": 3, "btn": 3, "down": false}]})";
  const GdrReplay first = read(bytesOf(json), GdrFormat::Json);
  ASSERT_EQ(first.replay.inputs.size(), 1u);
  // Buttons 2 and 3 are split off from the one jump input; the last check proves that writing
  // merges them back in order.
  ASSERT_EQ(first.otherInputs.size(), 2u);
  const Bytes msgpack = written(first, GdrFormat::Msgpack).bytes;
  // The final JSON has been through read and write twice, once by way of MessagePack.
  const Json again = parsed(written(read(msgpack, GdrFormat::Msgpack), GdrFormat::Json).bytes, GdrFormat::Json);
  // Key by key, because the written file also has keys the source lacks, such as "duration".
  // Objects like "bot" are compared with the order of their keys.
  for (const char* key : {"author", "description", "gameVersion", "seed", "coins", "ldm", "platformer", "bot", "level",
                          "framerate", "future"})
    EXPECT_EQ(again[key], Json::parse(json)[key]) << key;
  // The inputs come back complete: "2p": false is filled in where the source left it out.
  EXPECT_EQ(again["inputs"], Json::parse(R"([{"frame": 1, "btn": 2, "2p": false, "down": true},
                                             {"frame": 2, "btn": 1, "2p": true, "down": true},
                                             {"frame": 3, "btn": 3, "2p": false, "down": false}])"));
}

// An input's keys that Dava does not read are another writer's, and so are "x" and "xBits" in a
// replay timed by frames: they stay in their inputs from either GDR 1 form to either, as they were.
TEST(Gdr1Test, AnotherWritersKeysOfInputsStayInTheirInputs) {
  // The values are picked to show loss: 18446744073709551615 is the largest unsigned 64-bit number
  // and would change as a double, and 0.1 as a float. "x": [7] and an "xBits" of text would be
  // refused in a position replay, but here they are another writer's data.
  const char* json = R"({"framerate": 60, "inputs": [
      {"frame": 1, "down": true, "extra": "e", "nested": {"a": [1, 2.5, null, {"b": "\u00e9"}], "c": false}},
      {"frame": 2, "btn": 2, "down": true, "x": 1.25, "big": 18446744073709551615},
      {"frame": 3, "down": false},
      {"frame": 4, "2p": true, "down": false, "x": [7], "xBits": "not bits", "f": 0.1}]})";
  const Json inputs = Json::parse(json)["inputs"];
  for (const GdrFormat from : gdr1Formats) {
    const GdrReplay gdr = read(encoded(json, from), from);
    // The message after << is evaluated only when the check fails, and then there is a first note
    // to show.
    EXPECT_TRUE(gdr.notes.empty()) << gdr.notes[0];
    // Four inputs, of which the third has no further keys and needs no entry. The one of button 2
    // counts too.
    ASSERT_EQ(gdr.inputExtras.size(), 3u);
    for (const GdrFormat to : gdr1Formats) {
      SCOPED_TRACE(std::string(nameOf(from)) + " to " + nameOf(to));
      const Written out = written(gdr, to);
      EXPECT_TRUE(out.warnings.empty()) << out.warnings[0];
      const Json back = parsed(out.bytes, to)["inputs"];
      // Must hold before the loop below, which indexes both lists by the same i.
      ASSERT_EQ(back.size(), inputs.size());
      for (size_t i = 0; i < inputs.size(); ++i) {
        Json expected = inputs[i];
        // emplace() leaves a key that is already there alone, so the second input keeps its button
        // 2 and the fourth its "2p": true; the defaults go only where the source has none.
        expected.emplace("btn", 1);  // written always
        expected.emplace("2p", false);
        // Compared as unordered objects: Dava writes its own keys first.
        EXPECT_EQ(nlohmann::json::parse(back[i].dump()), nlohmann::json::parse(expected.dump())) << "input " << i;
      }
    }
  }
}

// Which reader serves a file: the common shape takes the fast one, every input read by hand; an
// input of another shape alone goes to the events; a file that leaves the common shape elsewhere
// is read by the events throughout. The events alone, the agreement tests' reference, never take
// the fast reader. (MessagePack has no file that reads and leaves the common shape: its every
// form of a key is a plain string.)
TEST(Gdr1Test, TheCommonShapeIsReadByTheFastReader) {
  Replay positions = frameReplay({makeInput(0, true, true, 1.5f), makeInput(0, false, false, 30.25f)});
  // frameReplay() builds a replay timed by frames, so the mode is set by hand. Both inputs are on
  // frame 0 and differ in their positions, 1.5 and 30.25.
  positions.positionMode = true;
  const GdrReplay davaFrames =
      gdrFromReplay(frameReplay({makeInput(3, true, true), makeInput(9, false, false)}), gameBuildVersion);
  const GdrReplay davaPositions = gdrFromReplay(positions, gameBuildVersion);
  // The second input has its keys in another order and "future" stands before the inputs; both
  // still belong to the common shape.
  const char* const otherWriter =
      R"({"author": "a", "future": {"k": [true, null]}, "framerate": 120,
          "inputs": [{"frame": 1, "btn": 2, "down": true}, {"down": false, "2p": true, "frame": 2}]})";
  const char* const anInputWithAnotherKey =
      R"({"inputs": [{"frame": 1, "down": true, "q": 1}, {"frame": 2, "down": false}]})";
  // "x" belongs to the other writer here, as the file has no position header. That input goes to
  // the events and the plain one after it is still read by hand.
  const char* const anotherWritersX =
      R"({"inputs": [{"frame": 1, "down": true, "x": 1.5}, {"frame": 2, "down": false}]})";
  // {"inputs": [{"frame": 7, "down": true}]} with a map 16, a list 32, keys in str 8, an int 8.
  const Bytes longerHeaders = {0xDE, 0x00, 0x01, 0xA6, 'i', 'n', 'p', 'u',  't', 's',  0xDD, 0,   0,   0,   1,   0x82,
                               0xD9, 5,    'f',  'r',  'a', 'm', 'e', 0xD0, 7,   0xD9, 4,    'd', 'o', 'w', 'n', 0xC3};
  const struct {
    const char* name;
    GdrFormat format;
    Bytes bytes;
    // True when the fast reader served the file, even if some or all of its inputs were handed to
    // the events.
    bool fastReader;
    // How many inputs the fast reader parsed itself. Of two inputs where one has the key "q", that
    // is 1; with the frame as 1e2 it is also 1, as the exponent sends that input to the events. It
    // is 0 when the file left the common shape.
    size_t inputsByHand;
  } cases[] = {
      {"Dava's frame replay", GdrFormat::Json, written(davaFrames, GdrFormat::Json).bytes, true, 2},
      {"Dava's frame replay", GdrFormat::Msgpack, written(davaFrames, GdrFormat::Msgpack).bytes, true, 2},
      {"Dava's position replay", GdrFormat::Json, written(davaPositions, GdrFormat::Json).bytes, true, 2},
      {"Dava's position replay", GdrFormat::Msgpack, written(davaPositions, GdrFormat::Msgpack).bytes, true, 2},
      {"another writer's keys and buttons", GdrFormat::Json, encoded(otherWriter, GdrFormat::Json), true, 2},
      {"another writer's keys and buttons", GdrFormat::Msgpack, encoded(otherWriter, GdrFormat::Msgpack), true, 2},
      {"white space and a byte order mark", GdrFormat::Json,
       bytesOf("\xEF\xBB\xBF {\n\"inputs\" : [ {\"frame\" : 1 ,\t\"down\" : true} ]\r\n}\n"), true, 1},
      {"MessagePack's longer headers", GdrFormat::Msgpack, longerHeaders, true, 1},
      // An input of another shape.
      {"an input with another writer's key", GdrFormat::Json, encoded(anInputWithAnotherKey, GdrFormat::Json), true, 1},
      {"an input with another writer's key", GdrFormat::Msgpack, encoded(anInputWithAnotherKey, GdrFormat::Msgpack),
       true, 1},
      {"x of another writer, read again as such", GdrFormat::Json, encoded(anotherWritersX, GdrFormat::Json), true, 1},
      {"x of another writer, read again as such", GdrFormat::Msgpack, encoded(anotherWritersX, GdrFormat::Msgpack),
       true, 1},
      {"a frame with an exponent", GdrFormat::Json,
       bytesOf(R"({"inputs": [{"frame": 1e2, "down": true}, {"frame": 200, "down": true}]})"), true, 1},
      {"a position of 20 digits", GdrFormat::Json,
       bytesOf(R"({"dava": {"format": "dava", "frameInterval": 1015580809, "speed": 1065353216},
                   "inputs": [{"frame": 0, "x": 99999999999999999999, "down": true}]})"),
       true, 0},
      {"an escape in an input's key", GdrFormat::Json, bytesOf(R"({"inputs": [{"fr\u0061me": 1, "down": true}]})"),
       true, 0},
      // A file that leaves the common shape.
      {"an escape in a top-level key", GdrFormat::Json, bytesOf(R"({"in\u0070uts": [{"frame": 1, "down": true}]})"),
       false, 0},
      {"an escape in a key after the inputs", GdrFormat::Json,
       bytesOf(R"({"inputs": [{"frame": 1, "down": true}], "k\u0065y": 1})"), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " as " + nameOf(c.format));
    // Each file in the table has to read; one that were refused would fail here, before the
    // counts.
    const GdrReplay gdr = read(c.bytes, c.format);
    EXPECT_EQ(gdr.readBy.fastReader, c.fastReader);
    EXPECT_EQ(gdr.readBy.inputsByHand, c.inputsByHand);
    // Reads the same bytes by events alone. Both counters must then stay at their empty values, or
    // the agreement test below would compare the fast reader with itself.
    const GdrReplay byEvents = readGdr1Events(c.bytes.data(), c.bytes.size(), c.format == GdrFormat::Json);
    EXPECT_FALSE(byEvents.readBy.fastReader);
    EXPECT_EQ(byEvents.readBy.inputsByHand, 0u);
  }
}

// The reading of the common shape (the top-level object and the inputs by hand) must give what
// reading every value by the library's events gives, for files of that shape and for every file
// that leaves it anywhere: the same replay, or the same refusal.
TEST(Gdr1Test, TheCommonShapeReadsAsTheEventsRead) {
  // Takes files that read and files that are refused alike: agreement is the only question, not
  // whether the file is right.
  const auto expectSameReading = [](const Bytes& bytes, GdrFormat format) {
    EXPECT_TRUE(commonShapeReadsAsTheEvents(bytes.data(), bytes.size(), format == GdrFormat::Json));
  };
  // Also used at the end of the test, where it is cut at every length.
  Replay positions = frameReplay({makeInput(0, true, true, 1.5f), makeInput(0, false, false, 30.25f)});
  positions.positionMode = true;
  const Bytes davaFrames =
      written(gdrFromReplay(frameReplay({makeInput(3, true, true), makeInput(9, false, false)}), gameBuildVersion),
              GdrFormat::Json)
          .bytes;
  const Bytes davaPositions = written(gdrFromReplay(positions, gameBuildVersion), GdrFormat::Json).bytes;
  struct Case {
    const char* name;
    // A std::string and not a C string, so that the row with a NUL inside a key keeps all of its
    // 15 bytes.
    std::string json;
  };
  // The numbers lie around the limits: 2147483647 and -2147483648 are the ends of 32 bits;
  // 1234567890123456789 still fits 64 bits, 99999999999999999999 does not, nor does
  // -9999999999999999999, which is below the signed minimum of about -9.22e18. Bad syntax is
  // included because both ways must refuse it with the same result.
  const Case cases[] = {
      {"Dava's frame replay", std::string(davaFrames.begin(), davaFrames.end())},
      {"Dava's position replay", std::string(davaPositions.begin(), davaPositions.end())},
      {"another writer's keys and buttons",
       R"({"author": "a", "seed": -3, "ldm": 1, "future": {"k": [true, null, 1.5, "s"]}, "framerate": 120,
           "inputs": [{"frame": 1, "btn": 2, "down": true}, {"down": false, "2p": true, "frame": 2}]})"},
      {"white space everywhere",
       " \r\n{ \"inputs\" :\t[ { \"frame\" : 1 , \"down\" : true } , {\"frame\":2,"
       "\"down\":false}\n] , \"framerate\" : 60 }\n"},
      {"empty object and list", R"({"inputs": [], "bot": {}})"},
      {"an escape in a key", R"({"in\u0070uts": [{"frame": 1, "down": true}]})"},
      {"an escape in an input's key", R"({"inputs": [{"fr\u0061me": 1, "down": true}]})"},
      {"numbers of every form",
       R"({"inputs": [{"frame": 1e2, "down": true}, {"frame": 120.0, "down": 0}, {"frame": -0, "down": true},
                      {"frame": 2147483647, "down": true}, {"frame": -2147483648, "down": false}]})"},
      // Apart from the others: a file that the common shape cannot take is read by the events alone.
      {"a negative frame", R"({"inputs": [{"frame": -5, "down": true}]})"},
      {"a frame with a fraction", R"({"inputs": [{"frame": 1.5, "down": true}]})"},
      {"a frame past 32 bits", R"({"inputs": [{"frame": 123456789012345678, "down": true}]})"},
      {"a frame of 19 digits", R"({"inputs": [{"frame": 1234567890123456789, "down": true}]})"},
      {"a frame of 21 digits", R"({"inputs": [{"frame": 123456789012345678901, "down": true}]})"},
      // Whole numbers longer than 64 bits hold, with their sign, are doubles to the events: where
      // that shows, a button's range and a position's float.
      {"a button of 20 digits", R"({"inputs": [{"frame": 1, "btn": 99999999999999999999, "down": true}]})"},
      {"a button of 19 digits below zero", R"({"inputs": [{"frame": 1, "btn": -9999999999999999999, "down": true}]})"},
      {"x of 20 digits in a position replay",
       R"({"dava": {"format": "dava", "frameInterval": 1015580809, "speed": 1065353216},
           "inputs": [{"frame": 0, "x": 99999999999999999999, "down": true},
                      {"frame": 1, "x": -9999999999999999999, "down": false}]})"},
      {"x of 17 and 18 decimals",
       R"({"dava": {"format": "dava", "frameInterval": 1015580809, "speed": 1065353216},
           "inputs": [{"frame": 0, "x": 1.12345678901234567, "down": true},
                      {"frame": 0, "x": 2.123456789012345678, "down": false}]})"},
      {"a leading zero", R"({"inputs": [{"frame": 01, "down": true}]})"},
      {"a sign alone", R"({"inputs": [{"frame": -, "down": true}]})"},
      {"a point without digits", R"({"inputs": [{"frame": 1., "down": true}]})"},
      {"a word cut short", R"({"inputs": [{"frame": 1, "down": tru}]})"},
      {"a word run on", R"({"inputs": [{"frame": 1, "down": truex}]})"},
      {"null for down", R"({"inputs": [{"frame": 1, "down": null}]})"},
      {"buttons past a byte",
       R"({"inputs": [{"frame": 1, "btn": 300, "down": true}, {"frame": 2, "btn": -4, "down": 1}]})"},
      {"text for a button", R"({"inputs": [{"frame": 1, "btn": "jump", "down": true}]})"},
      {"text for down", R"({"inputs": [{"frame": 1, "down": "yes"}]})"},
      {"a list for frame", R"({"inputs": [{"frame": [1], "down": true}]})"},
      {"a list and an object for x",
       R"({"inputs": [{"frame": 1, "down": true, "x": [1]}, {"frame": 2, "down": true, "x": {}}]})"},
      {"a list for x in a position replay",
       R"({"dava": {"format": "dava", "frameInterval": 1015580809, "speed": 1065353216},
           "inputs": [{"frame": 0, "down": true, "x": [1.5]}]})"},
      {"an unknown key of an input", R"({"inputs": [{"frame": 1, "down": true, "q": {"r": 1}}]})"},
      {"a key twice deep in an input's unknown key",
       R"({"inputs": [{"frame": 1, "down": true, "q": [{"r": 1, "r": 2}]}]})"},
      {"x and xBits in a frame replay",
       R"({"inputs": [{"frame": 1, "down": true, "x": 1.5}, {"frame": 2, "down": false, "xBits": [7], "q": 1}]})"},
      {"a key twice in an input", R"({"inputs": [{"frame": 1, "down": true, "down": false}]})"},
      {"a key twice at the top", R"({"inputs": [], "inputs": []})"},
      {"an input without frame", R"({"inputs": [{"down": true}]})"},
      {"an empty input", R"({"inputs": [{}]})"},
      {"an input that is a list", R"({"inputs": [[1, true]]})"},
      {"an input that is a number", R"({"inputs": [1]})"},
      {"inputs that are an object", R"({"inputs": {"frame": 1}})"},
      {"inputs that are a number", R"({"inputs": 3})"},
      {"no inputs", R"({"framerate": 60})"},
      {"a list at the top", R"([{"inputs": []}])"},
      {"a comma after the last input", R"({"inputs": [{"frame": 1, "down": true},]})"},
      {"a comma after the last key", R"({"inputs": [],})"},
      {"a comma after an input's last key", R"({"inputs": [{"frame": 1, "down": true,}]})"},
      {"a colon missing", R"({"inputs" []})"},
      {"a control character in a key", "{\"in\tputs\": []}"},
      {"a NUL in a key", std::string("{\"in\0puts\": []}", 15)},
      {"a byte order mark", "\xEF\xBB\xBF{\"inputs\": [{\"frame\": 1, \"down\": true}]}"},
      {"data after the document", R"({"inputs": []} 1)"},
      {"bytes that are not UTF-8 in a key", "{\"k\xE9\": 1, \"inputs\": []}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Outside the try, so each row is compared as JSON, valid or not.
    expectSameReading(bytesOf(c.json), GdrFormat::Json);
    try {
      // Rows that are not JSON throw in the conversion and are done. Those with a repeated key do
      // convert, but with the key once, so in this form they test an ordinary file.
      expectSameReading(msgpackOf(c.json.c_str()), GdrFormat::Msgpack);
    } catch (const Json::exception&) {
      // not JSON: there is no MessagePack form of it
    }
  }
  // MessagePack's own forms, byte by byte: the longer headers, signed integers that are not
  // negative, floats, binary data, a key that is not a string, the end inside an input.
  const auto document = [](std::initializer_list<uint8_t> inputs) {
    // The map announces a single key, whose value is the bytes passed in. They therefore have to
    // begin with a list header; what they get wrong or leave out is the point of the case.
    Bytes bytes = {0xDE, 0x00, 0x01,                       // a map of 1 in the 16-bit form
                   0xA6, 'i',  'n',  'p', 'u', 't', 's'};  // "inputs":
    bytes.reserve(bytes.size() + inputs.size());
    for (const uint8_t byte : inputs) bytes.push_back(byte);
    return bytes;
  };
  // Json::to_msgpack picks the shortest header and writes positive whole numbers in unsigned form,
  // so the longer forms here do not come from the table above. The cut or damaged cases likewise
  // need exact control of the bytes: a header may promise more than follows.
  const struct {
    const char* name;
    Bytes bytes;
  } msgpackCases[] = {
      {"a list of 1 in the 32-bit form, keys in str8",
       document(
           {0xDD, 0, 0, 0, 1, 0x82, 0xD9, 5, 'f', 'r', 'a', 'm', 'e', 0xD0, 7, 0xD9, 4, 'd', 'o', 'w', 'n', 0xC3})},
      {"every integer form for frame",
       document({0x94,                                                                                    // 4 inputs:
                 0x82, 0xA5, 'f', 'r', 'a', 'm', 'e', 0xCC, 200,  0xA4, 'd',  'o', 'w', 'n', 0xC3,        // uint8 200
                 0x82, 0xA5, 'f', 'r', 'a', 'm', 'e', 0xCD, 1,    0,    0xA4, 'd', 'o', 'w', 'n',  0xC3,  // uint16 256
                 0x82, 0xA5, 'f', 'r', 'a', 'm', 'e', 0xD1, 0xFF, 0x00, 0xA4, 'd', 'o', 'w', 'n',  0xC3,  // int16 -256
                 0x82, 0xA5, 'f', 'r', 'a', 'm', 'e', 0xD3, 0,    0,    0,    0,   0,   0,   0,    5,
                 0xA4, 'd',  'o', 'w', 'n', 0xC3})},  // int64 5
      // On its own: in a file the common shape cannot take whole, every input is read by the events.
      {"a frame in 64 bits past 32", document({0x91, 0x82, 0xA5, 'f', 'r', 'a',  'm', 'e', 0xCF, 0x80, 0,   0,
                                               0,    0,    0,    0,   0,   0xA4, 'd', 'o', 'w',  'n',  0xC3})},
      {"float frames", document({0x92, 0x82, 0xA5, 'f', 'r',  'a',  'm',  'e',  0xCA, 0x42, 0xF0, 0,   0,    0xA4,
                                 'd',  'o',  'w',  'n', 0xC2, 0x82, 0xA5, 'f',  'r',  'a',  'm',  'e', 0xCB, 0x40,
                                 0x5E, 0,    0,    0,   0,    0,    0,    0xA4, 'd',  'o',  'w',  'n', 0xC2})},
      {"binary data for down",
       document({0x91, 0x82, 0xA5, 'f', 'r', 'a', 'm', 'e', 1, 0xA4, 'd', 'o', 'w', 'n', 0xC4, 1, 0})},
      {"a key that is a number", document({0x91, 0x82, 0xA5, 'f', 'r', 'a', 'm', 'e', 1, 0x07, 0xC3})},
      {"a key in binary form",
       document({0x91, 0x82, 0xA5, 'f', 'r', 'a', 'm', 'e', 1, 0xC4, 4, 'd', 'o', 'w', 'n', 0xC3})},
      {"the end inside an input's key", document({0x91, 0x82, 0xA5, 'f', 'r', 'a'})},
      {"the end inside a value", document({0x91, 0x82, 0xA5, 'f', 'r', 'a', 'm', 'e', 0xCD, 1})},
      {"fewer inputs than the list says",
       document({0x92, 0x82, 0xA5, 'f', 'r', 'a', 'm', 'e', 1, 0xA4, 'd', 'o', 'w', 'n', 0xC3})},
      {"a byte that begins no value",
       document({0x91, 0x82, 0xA5, 'f', 'r', 'a', 'm', 'e', 0xC1, 0xA4, 'd', 'o', 'w', 'n', 0xC3})},
  };
  for (const auto& c : msgpackCases) {
    SCOPED_TRACE(c.name);
    expectSameReading(c.bytes, GdrFormat::Msgpack);
  }
  // Dava's own files cut at every length.
  for (const GdrFormat format : gdr1Formats) {
    SCOPED_TRACE(nameOf(format));
    // One replay timed by frames and one by positions, since their inputs carry different keys and
    // so are cut in different places.
    for (const Replay& replay : {frameReplay({makeInput(3, true, true), makeInput(9, false, false)}), positions}) {
      const Bytes whole = written(gdrFromReplay(replay, gameBuildVersion), format).bytes;
      // Includes the full length, so the uncut file is compared as well as the empty one.
      for (size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE(length);
        // A cut may fall in a header, a key, a number or between inputs; wherever it is, both ways
        // must come to the same refusal. The cast is there because iterator offsets are signed.
        expectSameReading(Bytes(whole.begin(), whole.begin() + static_cast<long>(length)), format);
      }
    }
  }
}

}  // namespace
