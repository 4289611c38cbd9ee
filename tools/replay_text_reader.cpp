// Reading the replay text form: line by line, the header first, then the inputs, each line
// checked as it comes so that a message names the line that is wrong.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "gdr/gdr_codecs.h"
#include "tools/input_sequence.h"
#include "tools/player_numbers.h"
#include "tools/replay_text.h"
#include "tools/text_values.h"

namespace {

// The line without its comment, CR and surrounding blanks. A # inside quotes (of text or of
// JSON) is part of the line.
std::string_view contentOf(std::string_view line) {
  // Tracks whether `at` stands inside double quotes. In `name "a#b" # note` the first # is kept
  // because the flag is on, and the line is cut at the second, where the closing quote has turned
  // it off again.
  bool quoted = false;
  for (size_t at = 0; at < line.size(); ++at) {
    const char c = line[at];
    // An escaped character inside quotes is stepped over, so \" does not end the quoted text.
    // Outside quotes a backslash means nothing special.
    if (quoted && c == '\\') {
      ++at;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == '#' && !quoted) {
      line = line.substr(0, at);
      break;
    }
  }
  // CR has to be among the blanks here, because readReplayText splits at LF alone and Words knows
  // only space and tab. Without it, the last word of a CR LF line would end in CR and fail its
  // check.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!line.empty() && blank(line.back())) line.remove_suffix(1);
  while (!line.empty() && blank(line.front())) line.remove_prefix(1);
  return line;
}

// The words of a line: runs of characters between blanks, a quoted text as one word with its quotes.
struct Words {
  // What is left of the line. It is a view, as are the words cut from it, so the text must outlive
  // them all.
  std::string_view rest;

  void skipBlanks() {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  }
  bool done() {
    skipBlanks();
    return rest.empty();
  }
  // Gives an empty word at the end of the line, which the callers' checks turn down as a missing
  // value. A quoted word ends at its closing quote even with no blank behind it: `"a"b` is read as
  // `"a"` and then `b`.
  std::string_view next() {
    skipBlanks();
    size_t end = 0;
    if (!rest.empty() && rest[0] == '"') {
      for (end = 1; end < rest.size() && rest[end] != '"'; ++end)
        if (rest[end] == '\\') ++end;
      // Takes in the closing quote. The clamp is for a text whose quote never closes or that ends
      // in a backslash, where `end` has run to or past the end: the word is then the whole rest.
      end = std::min(end + 1, rest.size());
    } else {
      while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
    }
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
  }
  // The next word when it is a float's or double's bits, else nothing (and the word stays).
  std::string_view bitsIfAny(size_t digits) {
    // Looks ahead on a copy, so a word that is not bits remains for the next read. In `x 1234.5
    // button 2`, the search for bits after 1234.5 meets `button` and leaves it in place.
    Words ahead = *this;
    const std::string_view word = ahead.next();
    if (!isBitsToken(word, digits)) return {};
    *this = ahead;
    return word;
  }
  std::string_view remainder() {
    skipBlanks();
    return rest;
  }
};

// Reads a word as a whole number of the type of `value`. The word must be used up, so 12a fails,
// as does a number the type cannot hold, or a minus sign when the type is unsigned.
template <typename Whole>
bool wholeOf(std::string_view word, Whole& value) {
  // std::from_chars takes no leading plus, so it is dropped first.
  if (!word.empty() && word[0] == '+') word.remove_prefix(1);
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  return !word.empty() && error == std::errc() && end == word.data() + word.size();
}

// Quotes a word for a message, cut to 40 characters so that a very long line cannot swamp the
// reason. The dots go inside the quotes when something was cut.
std::string shown(std::string_view word) {
  constexpr size_t longest = 40;
  return "\"" + std::string(word.substr(0, longest)) + (word.size() > longest ? "...\"" : "\"");
}

// The test for the brace comes first because `accept` alone would also pass arrays, numbers and
// strings. The caller has already stripped the blanks in front.
bool isJsonObject(std::string_view text) {
  return !text.empty() && text.front() == '{' && nlohmann::json::accept(text);
}

// Holds the state of one reading. The lines move it through three stages: before the version line
// (`begun` false), the header, and the inputs (`inInputs` true), with no way back. After the last
// line, finish() settles what no single line could. `path` is a reference, so the string must
// outlive the reader.
struct TextReader {
  const std::string& path;
  size_t line = 0;
  ReplayDocument document;
  bool begun = false, inInputs = false;
  std::vector<std::string> seen;  // header keys given, each once at most
  // Empty until a timing line or startInputs() sets it. The code for inputs and finish()
  // dereference it without a test, so startInputs() must have run before them.
  std::optional<bool> positions;
  // Kept outside the document until finish(), so that a line that was never given can be told from
  // one that gave zero.
  std::optional<uint32_t> frameIntervalBits, speedBits;
  bool formatGiven = false, frameRateGiven = false;

  explicit TextReader(const std::string& named) : path(named) {}

  [[noreturn]] void fail(const std::string& why) const {
    throw std::runtime_error(path + ": line " + std::to_string(line) + ": " + why);
  }

  // Returns the float's bits rather than a float, so the exact pattern is carried on. The bits
  // word is optional: both `speed 1 0x3F800000` and `speed 1` are read, the second with empty
  // bits.
  uint32_t floatWord(Words& words, const char* what) {
    const std::string_view decimal = words.next();
    const std::string_view bits = words.bitsIfAny(8);
    const auto value = floatOf(decimal, bits);
    if (!value) fail(std::string(what) + " " + shown(decimal) + ": not a number (a decimal, then its bits if given)");
    return *value;
  }
  void doubleWord(Words& words, const char* what, double& value) {
    const std::string_view decimal = words.next();
    const std::string_view bits = words.bitsIfAny(16);
    if (!doubleOf(decimal, bits, value)) fail(std::string(what) + " " + shown(decimal) + ": not a number");
  }
  std::string quotedWord(Words& words, const char* what) {
    const std::string_view word = words.next();
    size_t length = 0;
    auto text = word.empty() || word[0] != '"' ? std::nullopt : quotedOf(word, length);
    // quotedOf reports in `length` how much of the word it used; a text that does not fill the
    // whole word is refused.
    if (!text || length != word.size())
      fail(std::string(what) + ": text in double quotes (with \\\" \\\\ \\n \\r \\t \\xHH) expected, found " +
           shown(word));
    return *text;
  }
  int64_t wholeWord(Words& words, const char* what) {
    const std::string_view word = words.next();
    int64_t value;
    if (!wholeOf(word, value)) fail(std::string(what) + " " + shown(word) + ": not a whole number");
    return value;
  }
  bool yesNoWord(Words& words, const char* what) {
    const std::string_view word = words.next();
    if (word != "yes" && word != "no") fail(std::string(what) + " " + shown(word) + ": yes or no expected");
    return word == "yes";
  }

  void begin(std::string_view content) {
    Words words{content};
    if (words.next() != "dava-replay" || words.next() != "text")
      fail("not a replay text: its first line must be \"dava-replay text 1\" (dava-replay dump --text writes one)");
    const std::string_view version = words.next();
    if (version != "1" || !words.done()) fail("text version " + shown(version) + ": this dava-replay reads version 1");
    begun = true;
  }

  // Whether a field is allowed depends on the format, so the format line must come before each
  // field checked here. Name and timing can stand ahead of it.
  void gdrOnly(const std::string& key) const {
    if (!formatGiven) fail(key + " before the format line");
    if (!isGdr(document.format))
      fail(key + ": a " + formatDescription(document.format) + " has no such field (only GDR replays)");
  }

  void header(std::string_view content) {
    Words words{content};
    const std::string key(words.next());
    // These two add to a list, so they may come on several lines: `deaths 1 2` and then `deaths 3`
    // give 1, 2, 3. Another key given twice would silently replace its first value, and is
    // refused.
    const bool repeatable = key == "key" || key == "deaths";
    if (!repeatable && std::find(seen.begin(), seen.end(), key) != seen.end()) fail(key + " is given twice");
    seen.push_back(key);
    GdrInfo& info = document.gdr;
    if (key == "format") {
      const auto format = formatOfName(std::string(words.next()));
      if (!format) fail("format: one of " + formatNames() + " expected");
      document.format = *format;
      formatGiven = true;
    } else if (key == "name") {
      document.replay.name = quotedWord(words, "name");
    } else if (key == "timing") {
      const std::string_view timing = words.next();
      if (timing != "frames" && timing != "positions") fail("timing: frames or positions expected");
      // Only noted here, as the format may not be known yet. finish() checks that the two agree.
      positions = timing == "positions";
    } else if (key == "frame-interval" || key == "speed") {
      if (!formatGiven) fail(key + " before the format line");
      if (isGdr(document.format))
        fail(key + ": a GDR replay's header comes from its framerate (and exact-header, while it agrees)");
      (key == "speed" ? speedBits : frameIntervalBits) = floatWord(words, key.c_str());
    } else if (key == "framerate") {
      gdrOnly(key);
      doubleWord(words, "framerate", info.frameRate);
      frameRateGiven = true;
    } else if (key == "exact-header") {
      gdrOnly(key);
      const std::string_view kind = words.next();
      if (kind != "qfr" && kind != "dava") fail("exact-header: qfr or dava first, then the frame interval and speed");
      // Filled as a local and stored only once its three parts have been read.
      GdrExactHeader exact;
      exact.positions = kind == "dava";
      exact.frameIntervalBits = floatWord(words, "exact-header's frame interval");
      exact.speedBits = floatWord(words, "exact-header's speed");
      info.exact = exact;
    } else if (key == "game-version") {
      gdrOnly(key);
      doubleWord(words, "game-version", info.gameVersion);
    } else if (key == "duration") {
      gdrOnly(key);
      doubleWord(words, "duration", info.duration);
    } else if (key == "author" || key == "description" || key == "input-tag") {
      gdrOnly(key);
      (key == "author"        ? info.author
       : key == "description" ? info.description
                              : info.inputTag) = quotedWord(words, key.c_str());
    } else if (key == "seed" || key == "coins") {
      gdrOnly(key);
      (key == "seed" ? info.seed : info.coins) = wholeWord(words, key.c_str());
    } else if (key == "ldm" || key == "platformer") {
      gdrOnly(key);
      (key == "ldm" ? info.ldm : info.platformer) = yesNoWord(words, key.c_str());
    } else if (key == "bot") {
      gdrOnly(key);
      info.botName = quotedWord(words, "bot name");
      info.botVersion = quotedWord(words, "bot version");
    } else if (key == "level") {
      gdrOnly(key);
      info.levelId = wholeWord(words, "level id");
      info.levelName = quotedWord(words, "level name");
    } else if (key == "extension") {
      gdrOnly(key);
      const auto bytes = hexOf(words.next());
      if (!bytes) fail("extension: bytes as hex pairs expected");
      info.extension = *bytes;
    } else if (key == "deaths") {
      gdrOnly(key);
      while (!words.done()) info.deaths.push_back(wholeWord(words, "death"));
    } else if (key == "key") {
      gdrOnly(key);
      std::string name = quotedWord(words, "key name");
      // The value is the whole rest of the line, since JSON may contain blanks. Unlike an input's
      // keys, it may be any JSON value, not just an object.
      const std::string_view value = words.remainder();
      if (!nlohmann::json::accept(value)) fail("key " + shown(name) + ": its value is not JSON");
      info.extraKeys.emplace_back(std::move(name), std::string(value));
      // Leaves before the check for leftover words: remainder() does not consume the value, so
      // that check would take it for surplus.
      return;
    } else {
      fail("unknown line " + shown(key) + " (an input line begins with its frame)");
    }
    // Catches surplus words for the other keys in one place, among them a word after a decimal
    // that bitsIfAny did not accept as bits.
    if (!words.done()) fail(key + ": more than its value, from " + shown(words.remainder()));
  }

  // Runs once, at the first input or from finish() when the text has none. Without a timing line
  // the timing follows from the format: positions for a position replay, or for a GDR replay whose
  // exact-header says dava, otherwise frames.
  void startInputs() {
    if (!formatGiven) fail("an input before the format line");
    const bool gdr = isGdr(document.format);
    if (!positions)
      positions = document.format == ReplayFormat::PositionReplay ||
                  (gdr && document.gdr.exact && document.gdr.exact->positions);
    inInputs = true;
  }

  // "FRAME press|release PLAYER", and in a position replay " x X" after it, and nothing more:
  // the line of nearly every input, read without taking it apart into words; false for any
  // other line, which input() reads.
  bool plainInput(std::string_view content) {
    // Nothing may be added to the document before the whole line has matched, because after a
    // false input() reads the same line again from its start. Wrong lines also return false, which
    // leaves the messages to input().
    const char* at = content.data();
    const char* end = at + content.size();
    // `pressed` starts as false, so the release branch below has nothing to set.
    SequenceInput input{0, 0, static_cast<uint8_t>(gdrJumpButton), true, false, nullptr};
    // A frame with a plus sign or one too big for 32 bits stops here; input() then accepts the
    // first and reports the second.
    const auto [afterFrame, error] = std::from_chars(at, end, input.frame);
    if (error != std::errc() || afterFrame == end || *afterFrame != ' ') return false;
    std::string_view rest(afterFrame, static_cast<size_t>(end - afterFrame));
    // Bytes of a known length, compared in place.
    if (rest.size() >= 7 && std::memcmp(rest.data(), " press ", 7) == 0) {
      input.pressed = true;
      rest.remove_prefix(7);
    } else if (rest.size() >= 9 && std::memcmp(rest.data(), " release ", 9) == 0) {
      rest.remove_prefix(9);
    } else {
      return false;
    }
    // A character that is not a digit gives a number that is neither 1 nor 2, so no flag comes
    // back. For `120 press 12` the 1 is taken and the leftover 2 makes the line fail further down.
    const auto flag = rest.empty() ? std::nullopt : playerFlagOfNumber(rest[0] - '0');
    if (!flag) return false;
    input.playerFlag = *flag;
    rest.remove_prefix(1);
    if (*positions) {
      if (rest.size() < 3 || std::memcmp(rest.data(), " x ", 3) != 0) return false;
      const std::string_view decimal = rest.substr(3);
      // A blank after the decimal means that more follows, such as its bits or a button, which
      // needs the word by word reading.
      if (decimal.find_first_of(" \t") != std::string_view::npos) return false;
      const auto x = floatOf(decimal, "");
      if (!x) return false;
      input.xBits = *x;
    } else if (!rest.empty()) {
      return false;
    }
    // add() takes its extra by non-const reference to move from it, so an empty string has to be
    // passed; empty stands for no extra data.
    std::string none;
    add(input, none);
    return true;
  }

  void input(std::string_view content) {
    if (!inInputs) startInputs();
    if (plainInput(content)) return;
    Words words{content};
    SequenceInput input{0, 0, static_cast<uint8_t>(gdrJumpButton), true, false, nullptr};
    const std::string_view frame = words.next();
    // `input.frame` is unsigned, so a negative frame, which readLine sends here on its minus sign,
    // is refused with this message.
    if (!wholeOf(frame, input.frame)) fail("frame " + shown(frame) + ": a whole number that fits 32 bits expected");
    const std::string_view action = words.next();
    if (action != "press" && action != "release")
      fail("press or release expected after the frame, found " + shown(action));
    input.pressed = action == "press";
    const std::string_view player = words.next();
    int number = 0;
    const auto flag = wholeOf(player, number) ? playerFlagOfNumber(number) : std::nullopt;
    if (!flag) fail("player 1 or 2 expected after " + std::string(action) + ", found " + shown(player));
    input.playerFlag = *flag;
    bool hasX = false;
    std::string extra;
    // The parts after the player may come in any order, except that keys must be last. A second x
    // or button fails its condition and ends in the last branch as an unknown part.
    while (!words.done()) {
      const std::string_view word = words.next();
      if (word == "x" && !hasX) {
        if (!*positions) fail("x: this replay is timed by frames (timing frames)");
        input.xBits = floatWord(words, "x");
        hasX = true;
      } else if (word == "button" && input.button == gdrJumpButton) {
        if (!isGdr(document.format))
          fail("button: a " + std::string(formatDescription(document.format)) + " holds jump alone");
        int button = 0;
        const std::string_view value = words.next();
        // Jump is refused as a value because `input.button` still being jump is how the loop knows
        // that no button was given yet.
        if (!wholeOf(value, button) || button < 0 || button > 255 || button == gdrJumpButton)
          fail("button " + shown(value) + ": a button other than jump (1), 0 to 255, expected");
        input.button = static_cast<uint8_t>(button);
      } else if (word == "keys") {
        if (!isGdr(document.format) || !document.gdr.inputTag.empty())
          fail("keys: only a GDR 1 replay (no input-tag) holds another writer's keys in inputs");
        const std::string_view json = words.remainder();
        if (!isJsonObject(json)) fail("keys: a JSON object expected, found " + shown(json));
        // An object of nothing but braces and blanks holds no data, so `keys { }` is stored as no
        // extra at all.
        if (json.find_first_not_of("{} \t") != std::string_view::npos) extra = std::string(json);
        // The JSON was the rest of the line, and remainder() left it in `words`; going round again
        // would read it as further parts.
        break;
      } else if (word == "block") {
        if (!isGdr(document.format) || document.gdr.inputTag.empty())
          fail("block: only a GDR 2 replay with an input-tag holds blocks in inputs");
        const auto bytes = hexOf(words.next());
        if (!bytes) fail("block: bytes as hex pairs expected");
        // The decoded bytes share the string that keys would fill. The input-tag decides which of
        // the two a replay can have, so they never meet in one input.
        extra.assign(bytes->begin(), bytes->end());
      } else {
        fail("unknown part of an input " + shown(word) + " (x, button, keys or block)");
      }
    }
    if (*positions && !hasX) fail("a position replay's input needs its x position: \"x X\"");
    add(input, extra);
  }

  void add(const SequenceInput& input, std::string& extra) {
    // The input's place in the text's order, counted over both lists, so it must be taken before
    // either grows. After three jumps and one other button the next input has index 4.
    const size_t index = document.replay.inputs.size() + document.otherInputs.size();
    if (!extra.empty()) document.inputExtras.push_back({index, std::move(extra)});
    if (input.button == gdrJumpButton) {
      document.replay.inputs.push_back(makeInput(input.frame, input.pressed, input.playerFlag));
      setFloatFromBits(document.replay.inputs.back().xPosition, input.xBits);
      return;
    }
    // Other buttons live in a list of their own. The first field, the number of jumps read before
    // this one, keeps their place: with 2 there, the input comes after the second jump and before
    // the third.
    document.otherInputs.push_back({static_cast<uint32_t>(document.replay.inputs.size()), input.frame, 0.0f,
                                    input.button, playerIndex(input.playerFlag) == 1, input.pressed});
    setFloatFromBits(document.otherInputs.back().xPosition, input.xBits);
  }

  void readLine(std::string_view text) {
    // Counted before anything is skipped, so blank lines and comments count too and the number
    // matches what an editor shows.
    ++line;
    const std::string_view content = contentOf(text);
    if (content.empty()) return;
    if (!begun) return begin(content);
    const char first = content[0];
    // The first character decides: no header key begins with a digit or a sign. Signs are sent on
    // as well, so that -5 is reported as a bad frame and not as an unknown line.
    if ((first >= '0' && first <= '9') || first == '-' || first == '+') return input(content);
    if (inInputs) fail("a header line after the inputs: " + shown(content) + " (the header comes first)");
    header(content);
  }

  void finish();
  void checkKeysReadBack();
};

// Runs once after the last line, for what needs the whole text: missing lines, agreement between
// timing and format, and the final header. It throws without a line number, since no single line
// is at fault.
void TextReader::finish() {
  const auto missing = [&](const char* what) {
    throw std::runtime_error(path + ": no " + what + " line (dava-replay dump --text writes one)");
  };
  if (!begun) missing("\"dava-replay text 1\"");
  if (!formatGiven) missing("format");
  // A text without inputs is allowed, but the timing still has to be settled before it is used
  // below.
  if (!inInputs) startInputs();
  Replay& replay = document.replay;
  const bool gdr = isGdr(document.format);
  if (!gdr) {
    if (!frameIntervalBits) missing("frame-interval");
    if (!speedBits) missing("speed");
    if (*positions != (document.format == ReplayFormat::PositionReplay))
      throw std::runtime_error(path + ": a " + formatDescription(document.format) + " is timed by " +
                               (*positions ? "frames" : "positions") + ", not as its timing line says");
    setFloatFromBits(replay.frameInterval, *frameIntervalBits);
    setFloatFromBits(replay.speed, *speedBits);
    replay.positionMode = *positions;
    return;
  }
  // Can differ only when a timing line was given, because startInputs() otherwise takes the timing
  // from the exact-header itself.
  if (document.gdr.exact && document.gdr.exact->positions != *positions)
    throw std::runtime_error(path + ": exact-header says " + (*positions ? "qfr (frames)" : "dava (positions)") +
                             " and timing the other: they must agree");
  // The header as reading the GDR file would settle it.
  GdrReplay settled;
  settled.info.frameRate = document.gdr.frameRate;
  settled.info.exact = document.gdr.exact;
  try {
    // `frameRateGiven` is passed along because the value alone cannot show whether a framerate
    // line was there or the field still has its default.
    settleHeader(settled, frameRateGiven);
  } catch (const GdrError& error) {
    throw std::runtime_error(path + ": " + error.what());
  }
  document.gdr.frameRate = settled.info.frameRate;
  replay.frameInterval = settled.replay.frameInterval;
  replay.speed = settled.replay.speed;
  replay.positionMode = *positions;
  document.exactHeader = settled.exactHeader;
  // The check writes and reads the whole replay, so it is made only when there are keys to doubt.
  // Blocks under an input-tag do not call for it by themselves.
  if (!document.gdr.extraKeys.empty() || (document.gdr.inputTag.empty() && !document.inputExtras.empty()))
    checkKeysReadBack();
}

// Another writer's keys go into GDR 1 as they are: a key Dava writes itself, or one given
// twice, would make a file that no reader takes. So the replay is written as GDR 1 JSON in
// memory and read back, and what reading says is the reason.
void TextReader::checkKeysReadBack() {
  GdrReplay gdr;
  gdr.info = document.gdr;
  gdr.replay.positionMode = document.replay.positionMode;
  gdr.replay.inputs = document.replay.inputs;
  gdr.otherInputs = document.otherInputs;
  gdr.inputExtras = document.inputExtras;
  std::string bytes;
  GdrWarnings ignored;
  // The lambda captures nothing, so it can be a plain function pointer; the string it appends to
  // travels as the context pointer.
  writeGdr(
      gdr, GdrFormat::Json,
      {[](void* context, const char* data, size_t size) { static_cast<std::string*>(context)->append(data, size); },
       &bytes},
      ignored);
  try {
    // The replay read back is dropped: only whether reading throws matters here.
    readGdr(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), GdrFormat::Json);
  } catch (const GdrError& error) {
    throw std::runtime_error(path + ": another writer's keys in it would make a GDR file that does not read back (" +
                             error.what() + "; inputs counted from 0 in the text's order)");
  }
}

}  // namespace

ReplayDocument readReplayText(const std::string& path, std::string_view text) {
  TextReader reader{path};
  reader.document.path = path;
  reader.document.fileSize = text.size();
  // Each line gives at most one input, so the number of line ends plus one, for a last line
  // without its own, is enough room for the jumps without growing.
  reader.document.replay.inputs.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  for (size_t start = 0; start < text.size();) {
    // `find` gives npos on a last line without LF, which the clamp turns into the end of the text.
    // For "a\nb" the lines are 0 to 1 and 2 to 3, and then `start` is 4 and the loop ends.
    const size_t end = std::min(text.find('\n', start), text.size());
    reader.readLine(text.substr(start, end - start));
    start = end + 1;
  }
  reader.line = 0;
  reader.finish();
  // A member of a local is not moved by itself on return; without std::move all the inputs would
  // be copied.
  return std::move(reader.document);
}
