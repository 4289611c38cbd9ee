/*
 * Command-line front end that loads, prints, converts, plots and edits replay files. runReplayTool
 * binds the options of its commands to local variables, lets CLI11 fill them, then runs the one
 * command that was parsed. Failures travel as exceptions: the command code throws, and the catch
 * clauses at the end of runReplayTool turn the exception type into one error line and exit status
 * 1 or 2. info, plain dump and plot read their file through loadReadableDocument, while dump
 * --text and convert pass the force flag on instead. For a PNG, plotting draws the SVG first and
 * hands it to an external convert process.
 */
#include "tools/replay_tool.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <system_error>

#include <CLI/CLI.hpp>
#include <optional>

#include "platform/os_replace.h"
#include "tools/clicks_command.h"
#include "tools/edit_commands.h"
#include "tools/file_io.h"
#include "tools/replay_document.h"
#include "tools/replay_report.h"
#include "tools/timeline_svg.h"
#include "version/dava_version.h"

#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
// POSIX leaves the declaration of environ to the program; writePng passes it on so that convert
// runs with this process's environment.
extern char** environ;
#endif

namespace {

// Shown twice: under the program's own help and under the help of convert.
constexpr const char* conversionRules =
    "Formats, told by the file name's extension: .qfr (frame replay), .dava (position replay),\n"
    ".gdr.json (GDR 1 as JSON), .gdr (GDR 1 as MessagePack), .gdr2 (GDR 2). \"-\" reads standard\n"
    "input or writes standard output; --format then names the format (qfr, dava, gdr.json, gdr, gdr2).\n"
    "Players: the game's playerFlag is true for player ONE, so GDR \"2p\" = not playerFlag\n"
    "  (player one: playerFlag true, 2p false; player two: playerFlag false, 2p true).\n"
    "Frame rate: GDR framerate is the shortest decimal whose 1 / framerate in single precision\n"
    "  is speed x frameInterval again (60 for 0.016666668); GDR to .qfr takes frameInterval =\n"
    "  1 / framerate and speed 1. The exact header floats of a .qfr or .dava are kept as raw\n"
    "  bits in an extension of Dava's own (GDR 1: the key \"dava\"; GDR 2: the extension block;\n"
    "  other readers ignore it), so .qfr -> GDR -> .qfr gives back the same bytes.\n"
    "Positions: a .dava becomes GDR with each input's x position in an extra key \"x\" (GDR 2:\n"
    "  in each input's extension under the input tag \"dava.x\"), frame 0; such a GDR converts\n"
    "  back to .dava. It has no frames for a .qfr until the bot has played it.\n"
    "GDR 2 holds each player's inputs in frame order: out-of-order inputs are written sorted,\n"
    "  with a warning. Buttons other than jump are left out of .qfr and .dava, with a warning.\n"
    "Other writers' data (keys Dava does not read, GDR 2 extension blocks, each input's own keys\n"
    "  or block) goes from GDR to GDR where the target has a place for it; what is left out is\n"
    "  named in a warning.\n"
    "Output files are written whole or not at all.";

// Keeps the promise of one line per error or warning even when a file name or library message
// holds line breaks. Each break character becomes its own space, so "a\r\nb" ends up with two
// spaces between a and b.
std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

void writePng(const std::string& svg, const std::string& outPath) {
#ifdef _WIN32
  (void)svg;
  // Windows has a system convert.exe of its own that must never be run by mistake.
  throw std::runtime_error(
      outPath + ": PNG output needs ImageMagick's convert, which the Windows build does not run; write an .svg");
#else
  // convert tells the formats by the names' extensions: the drawing it reads and the picture it
  // writes are temporary files beside the output, the drawing removed and the picture moved over
  // the output at the end.
  OsReplaceFailure failure;
  // The second replacement is begun only if the first succeeded, so after a failure of the first
  // `failure` still holds that reason and is not overwritten.
  OsReplacement* picture = osBeginReplace(outPath.c_str(), {false, ".png", false, false}, failure);
  OsReplacement* drawing = picture ? osBeginReplace(outPath.c_str(), {false, ".svg", false, false}, failure) : nullptr;
  // The chain stops at the first step that fails, leaving the reason of that step for the message
  // below. Both files are closed before the spawn because convert opens them itself by path;
  // nothing is written into the picture here.
  const bool written = drawing && osWriteReplacement(drawing, svg.data(), svg.size(), failure) &&
                       osCloseReplacement(drawing, failure) && osCloseReplacement(picture, failure);
  // Either pointer may still be null here, depending on which step failed.
  if (!written) {
    osAbandonReplace(drawing);
    osAbandonReplace(picture);
    throw std::runtime_error(outPath + ": cannot write: " + failure.reason);
  }
  // Named, writable strings, because posix_spawnp takes char* arguments, and they must live until
  // the call returns. The "svg:" and "png:" prefixes state the format to ImageMagick and also keep
  // a path that starts with "-" from looking like an option. No shell is involved, so spaces and
  // quotes in a path need no escaping.
  std::string program = "convert", source = "svg:" + osReplacementPath(drawing),
              target = "png:" + osReplacementPath(picture);
  char* arguments[] = {program.data(), source.data(), target.data(), nullptr};
  pid_t child;
  int status = 0;
  // posix_spawnp looks convert up in PATH. The order matters: `child` is set only after a
  // successful spawn, and WEXITSTATUS has a meaning only when WIFEXITED holds. A convert ended by
  // a signal therefore counts as failed, just like one with a nonzero status.
  const bool made = posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments, environ) == 0 &&
                    waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // Dropped on success and failure alike, but only after the wait, since convert reads the drawing
  // while it runs.
  osAbandonReplace(drawing);
  if (!made) {
    osAbandonReplace(picture);
    throw std::runtime_error(outPath +
                             ": ImageMagick's convert could not make the PNG (is it installed?); write an .svg");
  }
  if (!osFinishReplace(picture, failure)) throw std::runtime_error(outPath + ": cannot write: " + failure.reason);
#endif
}

// The replay at `path`, refused as the bot would refuse it or when it would read it as what it
// does not hold (only convert --force takes such a file).
ReplayDocument loadReadableDocument(const std::string& path, std::optional<ReplayFormat> format) {
  ReplayDocument document = loadReplayDocument(path, format);
  std::vector<std::string> unused;  // none without force
  // No result is checked, so a refusal has to arrive as an exception; the caller gets a document
  // only when none was thrown.
  refuseWhatTheBotWouldNotRead(document, false, unused);
  return document;
}

// The size test comes first because the subtraction would otherwise wrap around for a text shorter
// than the ending. The comparison is case-sensitive, which is why callers test both ".svg" and
// ".SVG"; a name ending in ".Svg" matches neither.
bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

void plotReplayFile(const std::string& inPath, const std::string& outPath, std::optional<ReplayFormat> format) {
  // The output name is judged before the input is loaded, so a wrong extension is reported without
  // reading the replay.
  const bool png = endsWith(outPath, ".png") || endsWith(outPath, ".PNG");
  if (!png && outPath != standardStream && !endsWith(outPath, ".svg") && !endsWith(outPath, ".SVG"))
    throw std::runtime_error(outPath + ": the timeline is written as .svg or .png (or SVG to \"-\")");
  const ReplayDocument document = loadReadableDocument(inPath, format);
  // The count covers the inputs of both players. The name goes in raw, because timelineSvg escapes
  // the title for XML.
  const std::string title = document.replay.name + " - " + formatDescription(document.format) + ", " +
                            std::to_string(document.replay.inputs.size()) + " inputs";
  const std::string svg = timelineSvg(document.replay, title);
  if (png)
    writePng(svg, outPath);
  else
    writeWholeFile(outPath, svg);
}

int runReplayTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  CLI::App app{
      "Inspects, converts, plots and edits replays (the bot's .qfr and .dava files and GDR replays) and renders their "
      "click "
      "tracks.",
      "dava-replay"};
  app.footer(conversionRules);
  // Exactly one command per run. The dispatch below depends on this: whatever is not info, dump,
  // convert, plot or clicks is taken to be an edit command.
  app.require_subcommand(1, 1);
  // A path from the root ("/replays/x.qfr") is a path on Windows too, not an option.
  app.allow_windows_style_options(false);
  app.set_version_flag("--version", std::string("dava-replay ") + DAVA_VERSION);
  // Replaces CLI11's own wording so that parse errors look like the errors printed further down.
  app.failure_message([](const CLI::App*, const CLI::Error& error) {
    return "dava-replay: error: " + oneLine(error.what()) + " (see --help)\n";
  });

  // CLI11 keeps references to these variables and writes to them during parse, so they must
  // outlive it. Several commands share one variable (`file` serves info, dump and plot; `outPath`
  // serves dump, convert and plot), which works because only one command is parsed per run.
  std::string file, inPath, outPath, formatText, fromText, toText;
  bool json = false, force = false, text = false;
  const auto addFormat = [&](CLI::App* command) {
    command->add_option("--format", formatText, "the format of \"-\" (standard input or output): " + formatNames());
  };
  CLI::App* info = app.add_subcommand("info",
                                      "Format, header, frame rate, inputs per player, first and last frame, "
                                      "duration, and anything suspicious");
  info->add_option("FILE", file, "replay file")->required();
  CLI::App* dump = app.add_subcommand("dump", "Every input, one line each, or JSON");
  dump->add_option("FILE", file, "replay file")->required();
  dump->add_flag("--json", json, "one JSON object with the header and the list of inputs");
  dump->add_flag("--text", text, "the replay as text to edit, which from-text makes a replay of again");
  dump->add_flag("--force", force, "with --text: a file refused otherwise, with a warning (as convert --force)");
  dump->add_option("-o,--output", outPath, "with --text: the file to write (- or none: standard output)");
  addFormat(info);
  addFormat(dump);
  CLI::App* convert = app.add_subcommand(
      "convert", "Converts between " + formatExtensions("and") + " by the names' extensions (or --from, --to)");
  convert->add_option("IN", inPath, "replay file to read")->required();
  convert->add_option("OUT", outPath, "replay file to write")->required();
  convert->footer(conversionRules);
  addFormat(convert);
  convert->add_option("--from", fromText, "the format of IN, whatever its name");
  convert->add_option("--to", toText, "the format of OUT, whatever its name");
  convert->add_flag("--force", force,
                    "converts a file that is refused otherwise (a header that cannot time a frame, flag bytes "
                    "other than \"0\"/\"1\"), with a warning");
  CLI::App* plot = app.add_subcommand("plot", "Draws a timeline per player of when the button is held");
  plot->add_option("FILE", file, "replay file")->required();
  plot->add_option("-o,--output", outPath,
                   "timeline.svg, or timeline.png (through ImageMagick's convert), or - for SVG")
      ->required();
  addFormat(plot);
  ClicksArguments clicksArguments;
  CLI::App* clicks = addClicksCommand(app, clicksArguments);
  EditArguments editArguments;
  const EditCommands edits = addEditCommands(app, editArguments);

  // The program's own options take no value, so its first argument that is not an option names the
  // command: one that names none is said to be unknown (CLI11 would say a command is missing).
  const auto named = std::find_if(arguments.begin(), arguments.end(),
                                  [](const std::string& argument) { return argument.empty() || argument[0] != '-'; });
  // With a filter, get_subcommands returns the registered commands that pass it; without one it
  // would return only those already parsed, and nothing has been parsed yet.
  const auto commands = app.get_subcommands([](const CLI::App*) { return true; });
  // With no such argument, as for an empty command line or a lone --version, the parser decides
  // what to say. An empty argument counts as a name and is reported as unknown.
  if (named != arguments.end() && std::none_of(commands.begin(), commands.end(), [&](const CLI::App* command) {
        return command->get_name() == *named;
      })) {
    std::string names;
    // Joins the names as a phrase: three commands a, b and c give "a, b and c".
    for (size_t i = 0; i < commands.size(); ++i)
      names += (i == 0 ? "" : i + 1 < commands.size() ? ", " : " and ") + commands[i]->get_name();
    err << "dava-replay: error: " << oneLine(*named) << ": not a command; the commands are " << names
        << " (see --help)\n";
    return 2;
  }

  // The pointers borrow from `arguments`, which must stay unchanged until parse has finished. The
  // first entry stands for the program name, which CLI11 does not treat as an argument.
  std::vector<const char*> argv{"dava-replay"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& error) {
    // --help and --version also arrive here as ParseError, with exit code 0. CLI11's various
    // nonzero codes all become 2, the status for bad arguments.
    return app.exit(error, out, err) == 0 ? 0 : 2;
  }

  // The file an error is about when the message does not name one.
  const auto subject = [&] { return convert->parsed() ? inPath : !file.empty() ? file : editArguments.first; };
  try {
    // An option left out gives nullopt, which leaves the format to be told by the file name; an
    // unknown format name throws and ends in status 2.
    const auto named = [](const std::string& text, const char* option) -> std::optional<ReplayFormat> {
      if (text.empty()) return std::nullopt;
      if (auto format = formatOfName(text)) return format;
      throw std::invalid_argument(std::string(option) + " " + text + ": not a format (" + formatNames() + ")");
    };
    const std::optional<ReplayFormat> format = named(formatText, "--format");
    if (info->parsed()) {
      writeInfo(loadReadableDocument(file, format), out);
    } else if (dump->parsed() && text) {
      if (json) throw std::invalid_argument("--text and --json: one of them");
      dumpReplayText(file, format, force, outPath.empty() ? standardStream : outPath, out, err);
    } else if (dump->parsed()) {
      // Rejected rather than ignored: without --text the dump goes to `out` and the file is loaded
      // without force, so neither option could have an effect.
      if (force || !outPath.empty()) throw std::invalid_argument("--force and --output go with --text");
      const ReplayDocument document = loadReadableDocument(file, format);
      if (json)
        writeDumpJson(document, out);
      else
        writeDump(document, out);
    } else if (convert->parsed()) {
      std::optional<ReplayFormat> from = named(fromText, "--from"), to = named(toText, "--to");
      // One --format cannot say which of the two streams it describes.
      if (format && inPath == standardStream && outPath == standardStream)
        throw std::invalid_argument("both IN and OUT are \"-\": give --from and --to instead of --format");
      // --format fills in only the side that is "-", and an explicit --from or --to wins. For
      // example, `convert - run.gdr --format qfr` sets `from` to qfr and leaves `to` empty, so OUT
      // goes by its extension.
      if (format && inPath == standardStream && !from)
        from = format;
      else if (format && outPath == standardStream && !to)
        to = format;
      // Warnings come back as a list and are printed after the conversion; if it throws, only the
      // error line appears.
      const auto warnings = convertReplayFile(inPath, outPath, from, to, force);
      for (const std::string& warning : warnings) err << "dava-replay: warning: " << oneLine(warning) << '\n';
    } else if (plot->parsed()) {
      plotReplayFile(file, outPath, format);
    } else if (clicks->parsed()) {
      runClicksCommand(clicksArguments, out, err);
    } else {
      runEditCommand(edits, editArguments, out, err);
    }
  } catch (const std::invalid_argument& error) {
    err << "dava-replay: error: " << oneLine(error.what()) << " (see --help)\n";
    return 2;
  } catch (const std::bad_alloc&) {
    // Fixed text only, since building a message with the file name could itself need memory.
    err << "dava-replay: error: out of memory\n";
    return 1;
  } catch (const std::length_error&) {
    err << "dava-replay: error: " << subject() << ": too large for the memory of this program\n";
    return 1;
  } catch (const std::system_error& error) {  // the system's reason, not the library's wording
    // This clause has to stay ahead of the one for runtime_error, from which system_error derives;
    // the other way round, what() would be printed instead of the system's reason.
    err << "dava-replay: error: " << subject() << ": " << oneLine(error.code().message()) << '\n';
    return 1;
  } catch (const std::runtime_error& error) {  // the tool's own messages, in the user's terms
    err << "dava-replay: error: " << oneLine(error.what()) << '\n';
    return 1;
  } catch (const std::exception&) {  // a library's internal text would mean nothing to the user
    err << "dava-replay: error: " << subject() << ": could not be processed (an internal error)\n";
    return 1;
  }
  out.flush();
  return 0;
}
