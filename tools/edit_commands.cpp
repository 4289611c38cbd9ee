/*
 * Runs the editing commands and the text dump on whole replays in memory. addEditCommands binds
 * the subcommands to one shared EditArguments; runEditCommand then sees which was parsed, checks
 * the arguments, loads, edits and passes the document to writeResult. Warnings gather in one
 * vector along the way and are printed after the output is written. dumpReplayText goes the other
 * way, from a replay to text, with its own check of the output path.
 */
#include "tools/edit_commands.h"

#include <stdexcept>
#include <vector>

#include "tools/file_io.h"
#include "tools/player_numbers.h"
#include "tools/replay_document.h"
#include "tools/replay_edits.h"
#include "tools/replay_text.h"

namespace {

// Paths and notes can hold line breaks; as spaces they keep a warning or a summary to one line of
// output.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

void addOutput(CLI::App* command, EditArguments& arguments) {
  command->add_option("OUT", arguments.output, "the replay to write; its extension names its format")->required();
  command->add_flag("--overwrite", arguments.overwrite,
                    "allows OUT to be one of the files read, which is then replaced (without it, that is refused)");
}

void addRetime(CLI::App* command, EditArguments& arguments) {
  command->add_flag("--retime", arguments.retime,
                    "a second replay of another frame rate is retimed to the first's (without it, refused)");
}

// A replay the bot would read as it is: nothing else is edited.
ReplayDocument loadForEditing(const std::string& path) {
  ReplayDocument document = loadReplayDocument(path);
  std::vector<std::string> none;  // refused without force, never warned about
  refuseWhatTheBotWouldNotRead(document, false, none);
  return document;
}

// What reading a second replay dropped, which writing the first does not say.
void warnOfReadingLosses(const ReplayDocument& document, std::vector<std::string>& warnings) {
  if (document.partialTailBytes != 0)
    warnings.push_back(document.path + ": partial trailing record of " + std::to_string(document.partialTailBytes) +
                       " bytes dropped");
  for (const std::string& note : document.notes) warnings.push_back(document.path + ": " + note);
}

// Has to run before the result is written, as it is the one check here that keeps an input from
// being replaced. Both paths go through isSameFile instead of a comparison of their text.
void refuseToReplaceAnInput(const EditArguments& arguments, const std::vector<std::string>& inputs) {
  if (arguments.overwrite) return;
  for (const std::string& input : inputs)
    if (isSameFile(arguments.output, input))
      throw std::invalid_argument(arguments.output + " is the file " + input +
                                  " read by the command: the result goes to a new file (--overwrite replaces it)");
}

// The warnings are printed after writeReplayAs, which may add its own. When it throws, neither
// they nor the summary appear, and the exception alone tells what happened.
void writeResult(ReplayDocument& document, const EditArguments& arguments, const std::string& summary,
                 std::vector<std::string>& warnings, std::ostream& out, std::ostream& err) {
  const ReplayFormat format = requireFormatOfPath(arguments.output);
  writeReplayAs(document, arguments.output, format, warnings);
  for (const std::string& warning : warnings) err << "dava-replay: warning: " << oneLine(warning) << '\n';
  // Jumps and the other inputs are held in two vectors, so 100 of the one and 20 of the other make
  // "120 inputs".
  const size_t count = document.replay.inputs.size() + document.otherInputs.size();
  out << "dava-replay: " << oneLine(arguments.output) << ": " << oneLine(summary) << "; " << count
      << (count == 1 ? " input" : " inputs") << " written\n";
}

}  // namespace

// The commands share fields: merge's ONE, splice's FIRST, the IN of cut, shift and retime and
// from-text's TEXT all land in arguments.first. A field therefore has a meaning only together with
// the command that was parsed, and `arguments` must outlive the parsing.
EditCommands addEditCommands(CLI::App& app, EditArguments& arguments) {
  EditCommands commands{};
  commands.merge = app.add_subcommand("merge", "Player one's inputs from one replay, player two's from another");
  commands.merge->add_option("ONE", arguments.first, "the replay whose player one is kept (and its header)")
      ->required();
  commands.merge->add_option("TWO", arguments.second, "the replay whose player two is kept")->required();
  addOutput(commands.merge, arguments);
  addRetime(commands.merge, arguments);

  commands.splice = app.add_subcommand("splice", "One replay up to a frame, another from that frame on");
  commands.splice->add_option("FIRST", arguments.first, "the replay before the frame (its header is kept)")->required();
  commands.splice->add_option("SECOND", arguments.second, "the replay from the frame on")->required();
  addOutput(commands.splice, arguments);
  commands.splice->add_option("--at", arguments.at, "the frame (x position in a position replay) where SECOND begins")
      ->required();
  addRetime(commands.splice, arguments);

  commands.cut = app.add_subcommand("cut", "Drops the inputs of a range of frames; later inputs move up");
  commands.cut->add_option("IN", arguments.first, "the replay to cut")->required();
  addOutput(commands.cut, arguments);
  commands.cut->add_option("--from", arguments.from, "the range's first frame (x position in a position replay)")
      ->required();
  // From 100 to 150 is 50 frames, 100 to 149; frame 150 is the first one kept after the gap.
  commands.cut->add_option("--to", arguments.to, "the frame after the range's last: TO - FROM frames go")->required();

  commands.shift = app.add_subcommand("shift", "Moves every input, or one player's, by a number of frames");
  commands.shift->add_option("IN", arguments.first, "the replay to shift")->required();
  addOutput(commands.shift, arguments);
  commands.shift
      ->add_option("--by", arguments.by, "frames, later (positive) or earlier (negative); x in a position replay")
      ->required();
  commands.shift->add_option("--player", arguments.player, "1 or 2: that player's inputs alone");

  commands.retime = app.add_subcommand("retime", "To another frame rate: each frame to the nearest of the new rate");
  commands.retime->add_option("IN", arguments.first, "the replay to retime")->required();
  addOutput(commands.retime, arguments);
  commands.retime
      ->add_option("--fps", arguments.framesPerSecond,
                   "the new frame rate (the frame interval becomes 1 / FPS; the speed stays)")
      ->required();

  commands.fromText = app.add_subcommand("from-text", "Makes a replay of the text that dump --text writes");
  commands.fromText->add_option("TEXT", arguments.first, "the text (\"-\": standard input)")->required();
  addOutput(commands.fromText, arguments);
  commands.fromText->add_flag("--force", arguments.force,
                              "writes a header that cannot time a frame, with a warning (refused otherwise)");
  return commands;
}

// The checks that need no replay come first: the player number, the output against the inputs,
// then the output's extension. A wrong argument is thus refused before a long file is read, and
// OUT is not touched until writeResult at the end.
bool runEditCommand(const EditCommands& commands, const EditArguments& arguments, std::ostream& out,
                    std::ostream& err) {
  std::vector<std::string> warnings;
  const bool two = commands.merge->parsed() || commands.splice->parsed();
  if (commands.fromText->parsed()) {
    refuseToReplaceAnInput(arguments, {arguments.first});
    // Called for its exception alone; writeResult asks for the format again when it needs it.
    requireFormatOfPath(arguments.output);
    const std::vector<uint8_t> bytes = readWholeFile(arguments.first);
    // The view borrows the memory of bytes, which must stay alive and unchanged while the text is
    // read.
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // These are the UTF-16 byte order marks, low byte first and high byte first. A text shorter
    // than the mark gives a shorter piece that matches neither, so an empty file goes on to
    // readReplayText.
    if (text.substr(0, 2) == "\xFF\xFE" || text.substr(0, 2) == "\xFE\xFF")
      throw std::runtime_error(arguments.first + ": the text is UTF-16; save it as UTF-8");
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // the mark some editors put before UTF-8
    ReplayDocument document = readReplayText(arguments.first, text);
    // The text is the one input here that --force can let through; the other edits load with
    // loadForEditing, which passes false.
    refuseWhatTheBotWouldNotRead(document, arguments.force, warnings);
    writeResult(document, arguments, "made from the text", warnings, out, err);
    return true;
  }
  const bool one = commands.cut->parsed() || commands.shift->parsed() || commands.retime->parsed();
  // No command of this group was parsed, so the caller may try others; nothing has been read or
  // printed yet.
  if (!one && !two) return false;
  std::optional<bool> playerFlag;
  // An explicit --player 0 reads like the option left out: the flag stays empty and shiftInputs
  // gets no single player.
  if (commands.shift->parsed() && arguments.player != 0) {
    playerFlag = playerFlagOfNumber(arguments.player);
    if (!playerFlag) throw std::invalid_argument("--player " + std::to_string(arguments.player) + ": 1 or 2");
  }
  refuseToReplaceAnInput(arguments,
                         two ? std::vector{arguments.first, arguments.second} : std::vector{arguments.first});
  requireFormatOfPath(arguments.output);
  // This document is edited in place and then written, which is why the result keeps the first
  // replay's header.
  ReplayDocument document = loadForEditing(arguments.first);
  std::string summary;
  if (two) {
    ReplayDocument second = loadForEditing(arguments.second);
    // Only the first document reaches writeResult, so what was lost in reading the second has to
    // be noted here.
    warnOfReadingLosses(second, warnings);
    summary = commands.merge->parsed() ? mergePlayers(document, second, arguments.retime, warnings)
                                       : spliceReplays(document, second, arguments.at, arguments.retime, warnings);
  } else if (commands.cut->parsed()) {
    summary = cutRange(document, arguments.from, arguments.to, warnings);
  } else if (commands.shift->parsed()) {
    summary = shiftInputs(document, arguments.by, playerFlag);
  } else {
    summary = retimeReplay(document, arguments.framesPerSecond, warnings);
  }
  writeResult(document, arguments, summary, warnings, out, err);
  return true;
}

void dumpReplayText(const std::string& path, std::optional<ReplayFormat> format, bool force, const std::string& outPath,
                    std::ostream& out, std::ostream& err) {
  // There is no --overwrite for a dump, so the replay itself is refused as the output whatever
  // else is given.
  if (isSameFile(outPath, path))
    throw std::invalid_argument(outPath + " is the replay " + path + ": the text goes to a file of its own");
  ReplayDocument document = loadReplayDocument(path, format);
  std::vector<std::string> warnings;
  refuseWhatTheBotWouldNotRead(document, force, warnings);
  warnOfReadingLosses(document, warnings);
  if (document.oddFlagRecords != 0)
    warnings.push_back(path + ": " + std::to_string(document.oddFlagRecords) +
                       " records with flag bytes other than \"0\"/\"1\" written as press or player 1 (true)");
  // The text comes in pieces, and either branch passes them on as they come instead of building
  // the whole text first.
  if (outPath == standardStream)
    writeReplayText(
        document, [&](std::string_view piece) { out.write(piece.data(), static_cast<std::streamsize>(piece.size())); });
  else
    writeFileThrough(outPath, [&](ByteSink sink) {
      writeReplayText(document, [&](std::string_view piece) { sink.put(sink.context, piece.data(), piece.size()); });
    });
  // Printed after the text and to err, so a dump to standard output holds nothing but the text.
  for (const std::string& warning : warnings) err << "dava-replay: warning: " << oneLine(warning) << '\n';
}
