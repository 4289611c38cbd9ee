// The replay as text: the header lines, then one line per input, through a buffer that goes to
// the caller in pieces of about 64 KiB.
#include <charconv>
#include <cstring>

#include "tools/input_sequence.h"
#include "tools/player_numbers.h"
#include "tools/replay_text.h"
#include "tools/text_values.h"

namespace {

// The size from which the buffer is handed on, not a limit: it is checked after an append, so a
// piece can be longer by what was added last.
constexpr size_t pieceSize = 1 << 16;

// Each line begins with #, so the reader skips the guide and still finds the version line as the
// first content.
constexpr const char* guide =
    "# A replay as text (dava-replay dump --text). Edit it, then make the replay again with\n"
    "#   dava-replay from-text THIS-FILE OUT  (OUT: .qfr, .dava, .gdr.json, .gdr or .gdr2)\n"
    "# One input a line, in the order they are played: FRAME press|release PLAYER (1 or 2).\n"
    "# A position replay adds \"x X\", player one's x position; \"button B\" marks a button other\n"
    "# than jump; \"keys {...}\" (GDR 1) and \"block HEX\" (GDR 2) hold another writer's data.\n"
    "# A 0x... after a decimal is the value's exact bits, used while the decimal still names the\n"
    "# same value: an edited decimal wins. A # outside quotes starts a comment.\n";

// Gathers text until there is enough for one call of `put`. `put` is held by reference and must
// outlive this.
struct TextOut {
  const std::function<void(std::string_view)>& put;
  std::string text;

  // Pieces may end in the middle of a line; only their concatenation is the text. The buffer is
  // cleared and used again after the call, so `put` must not keep the view it is given.
  void flushWhenFull() {
    if (text.size() < pieceSize) return;
    put(text);
    text.clear();
  }
  void whole(int64_t value) {
    // The longest value, the lowest 64-bit number, takes 20 characters with its sign, so to_chars
    // cannot run out of room.
    char digits[24];
    text.append(digits, static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits));
  }
  void line(const char* key) {
    text += key;
    text += ' ';
  }
  void quotedLine(const char* key, const std::string& value) {
    line(key);
    appendQuoted(text, value);
    text += '\n';
  }
  void doubleLine(const char* key, const double& value) {
    line(key);
    appendDouble(text, value);
    text += '\n';
  }
  void wholeLine(const char* key, int64_t value) {
    line(key);
    whole(value);
    text += '\n';
  }
  void yesNoLine(const char* key, bool value) {
    line(key);
    text += value ? "yes\n" : "no\n";
  }
};

// Must come after the format line, because the reader refuses these fields while the format is
// unknown.
void writeGdrFields(const ReplayDocument& document, TextOut& out) {
  const GdrInfo& info = document.gdr;
  std::string& text = out.text;
  out.doubleLine("framerate", info.frameRate);
  if (const auto& exact = info.exact) {
    out.line("exact-header");
    text += exact->positions ? "dava " : "qfr ";
    appendFloat(text, exact->frameIntervalBits, true);
    text += ' ';
    appendFloat(text, exact->speedBits, true);
    text += '\n';
  }
  // A comment line, for the person editing: the reader skips it and works out both values again
  // from framerate and exact-header, so changing them here has no effect.
  text += "# the header these give: frame interval ";
  appendFloat(text, bitsOfFloat(document.replay.frameInterval), false);
  text += ", speed ";
  appendFloat(text, bitsOfFloat(document.replay.speed), false);
  text += '\n';
  out.doubleLine("game-version", info.gameVersion);
  out.doubleLine("duration", info.duration);
  out.quotedLine("author", info.author);
  out.quotedLine("description", info.description);
  out.wholeLine("seed", info.seed);
  out.wholeLine("coins", info.coins);
  out.yesNoLine("ldm", info.ldm);
  out.yesNoLine("platformer", info.platformer);
  out.line("bot");
  appendQuoted(text, info.botName);
  text += ' ';
  appendQuoted(text, info.botVersion);
  text += '\n';
  out.line("level");
  out.whole(info.levelId);
  text += ' ';
  appendQuoted(text, info.levelName);
  text += '\n';
  // Left out when empty, which is also what the reader assumes without the line. Its presence
  // decides whether inputs carry blocks or keys.
  if (!info.inputTag.empty()) out.quotedLine("input-tag", info.inputTag);
  if (!info.extension.empty()) {
    out.line("extension");
    appendHex(text, std::string_view(reinterpret_cast<const char*>(info.extension.data()), info.extension.size()));
    text += '\n';
  }
  if (!info.deaths.empty()) {
    text += "deaths";
    for (const int64_t death : info.deaths) {
      text += ' ';
      out.whole(death);
      // The list has no fixed length, so the buffer is emptied within the line too.
      out.flushWhenFull();
    }
    text += '\n';
  }
  for (const auto& [key, value] : info.extraKeys) {
    out.line("key");
    appendQuoted(text, key);
    text += ' ';
    text += value;
    text += '\n';
    out.flushWhenFull();
  }
}

}  // namespace

void writeReplayText(const ReplayDocument& document, const std::function<void(std::string_view)>& put) {
  const Replay& replay = document.replay;
  const bool gdr = isGdr(document.format), positions = replay.positionMode;
  TextOut out{put, {}};
  std::string& text = out.text;
  text.reserve(pieceSize + 4096);
  text += guide;
  text += "dava-replay text 1\nformat ";
  text += formatName(document.format);
  text += '\n';
  out.quotedLine("name", replay.name);
  text += positions ? "timing positions\n" : "timing frames\n";
  if (gdr) {
    writeGdrFields(document, out);
  } else {
    out.line("frame-interval");
    appendFloat(text, bitsOfFloat(replay.frameInterval), true);
    text += "\nspeed ";
    appendFloat(text, bitsOfFloat(replay.speed), true);
    text += '\n';
  }
  const auto writeInput = [&](const SequenceInput& input) {
    // The frame, the action and the player, the whole line of nearly every input, in one piece.
    char line[32];
    // The buffer of 32 is enough: at most 10 digits for a 32-bit frame, 9 characters for " release
    // ", one for the player and one for the line end make 21.
    char* end = std::to_chars(line, line + 12, input.frame).ptr;
    const std::string_view action = input.pressed ? " press " : " release ";
    std::memcpy(end, action.data(), action.size());
    end += action.size();
    *end++ = static_cast<char>('0' + playerNumberOf(input.playerFlag));
    // This is the form that the reader's plainInput takes without splitting it into words. The
    // rest of a longer line is appended below, after the shared beginning.
    const bool plain = !positions && input.button == gdrJumpButton && !input.extra;
    if (plain) *end++ = '\n';
    text.append(line, static_cast<size_t>(end - line));
    if (!plain) {
      if (positions) {
        text += " x ";
        appendFloat(text, input.xBits, false);
      }
      if (input.button != gdrJumpButton) {
        text += " button ";
        out.whole(input.button);
      }
      // Uses the same test as the reader: no input-tag means JSON keys, a tag means bytes as hex.
      // Keys have to stay the last part of the line, since the reader takes all that follows the
      // word as JSON.
      if (input.extra && document.gdr.inputTag.empty()) {
        text += " keys ";
        text += *input.extra;
      } else if (input.extra) {
        text += " block ";
        appendHex(text, *input.extra);
      }
      text += '\n';
    }
    out.flushWhenFull();
  };
  // With jumps alone the list is already in order and can be walked directly. Otherwise the cursor
  // goes through the document, so that other buttons and extra data are written as well.
  if (holdsJumpsAlone(document))
    for (const Input& input : replay.inputs)
      writeInput({input.frame, bitsOfFloat(input.xPosition), static_cast<uint8_t>(gdrJumpButton), input.playerFlag,
                  input.pressed, nullptr});
  else
    for (InputCursor at(document); !at.atEnd(); at.next()) writeInput(at.current());
  // Hands over what is left below the piece size; without it the end of the text would be lost.
  if (!text.empty()) put(text);
}
