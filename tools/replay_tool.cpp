#include "tools/replay_tool.h"

#include <cstdio>
#include <new>
#include <stdexcept>

#include <CLI/CLI.hpp>

#include "tools/clicks_command.h"
#include "tools/file_io.h"
#include "tools/replay_document.h"
#include "tools/replay_report.h"
#include "tools/timeline_svg.h"
#include "version/dava_version.h"

#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace {

constexpr const char* conversionRules =
    "Formats, told by the file name's extension: .qfr (frame replay), .dava (position replay),\n"
    ".gdr.json (GDR as JSON), .gdr (GDR as MessagePack).\n"
    "Players: the game's playerFlag is true for player ONE, so GDR \"2p\" = not playerFlag\n"
    "  (player one: playerFlag true, 2p false; player two: playerFlag false, 2p true).\n"
    "Frame rate: GDR framerate = 1 / (speed x frameInterval) in single precision; GDR to .qfr\n"
    "  takes frameInterval = 1 / framerate and speed 1. The exact header floats of a .qfr or\n"
    "  .dava are kept as raw bits in the GDR key \"dava\" (other readers ignore it), so\n"
    "  .qfr -> GDR -> .qfr gives back the same bytes.\n"
    "Positions: a .dava becomes GDR with each input's x position in an extra key \"x\" (its\n"
    "  frame is 0) and dava.format \"dava\"; such a GDR converts back to .dava. It has no frames\n"
    "  for a .qfr until the bot has played it.\n"
    "Output files are written whole or not at all.";

std::string oneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

void writePng(const std::string& svg, const std::string& outPath) {
#ifdef _WIN32
  (void)svg;
  // Windows has a system convert.exe of its own that must never be run by mistake.
  throw std::runtime_error(outPath + ": PNG output needs ImageMagick's convert, which the Windows build does not run; write an .svg");
#else
  const std::string svgTemporary = temporaryPathBeside(outPath, ".svg");
  const std::string pngTemporary = temporaryPathBeside(outPath, ".png");
  writeWholeFile(svgTemporary, svg);
  std::string program = "convert", source = "svg:" + svgTemporary, target = "png:" + pngTemporary;
  char* arguments[] = {program.data(), source.data(), target.data(), nullptr};
  pid_t child;
  int status = 0;
  bool made = posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments, environ) == 0 &&
              waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::remove(svgTemporary.c_str());
  if (!made) {
    std::remove(pngTemporary.c_str());
    throw std::runtime_error(outPath + ": ImageMagick's convert could not make the PNG (is it installed?); write an .svg");
  }
  moveIntoPlace(pngTemporary, outPath);
#endif
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

void plotReplayFile(const std::string& inPath, const std::string& outPath) {
  const bool png = endsWith(outPath, ".png") || endsWith(outPath, ".PNG");
  if (!png && !endsWith(outPath, ".svg") && !endsWith(outPath, ".SVG"))
    throw std::runtime_error(outPath + ": the timeline is written as .svg or .png");
  const ReplayDocument document = loadReplayDocument(inPath);
  const std::string title = replayNameOfPath(inPath) + " - " + formatDescription(document.format) + ", " +
                            std::to_string(document.replay.inputs.size()) + " inputs";
  const std::string svg = timelineSvg(document.replay, title);
  if (png) writePng(svg, outPath);
  else writeWholeFile(outPath, svg);
}

int runReplayTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  CLI::App app{"Inspects, converts and plots replays (the bot's .qfr and .dava files and GDR replays) and renders their click tracks.", "dava-replay"};
  app.footer(conversionRules);
  app.require_subcommand(1, 1);
  app.set_version_flag("--version", std::string("dava-replay ") + DAVA_VERSION);
  app.failure_message([](const CLI::App*, const CLI::Error& error) {
    return "dava-replay: error: " + oneLine(error.what()) + " (see --help)\n";
  });

  std::string file, inPath, outPath;
  bool json = false;
  CLI::App* info = app.add_subcommand("info", "Format, header, frame rate, inputs per player, first and last frame, "
                                              "duration, and anything suspicious");
  info->add_option("FILE", file, "replay file")->required();
  CLI::App* dump = app.add_subcommand("dump", "Every input, one line each, or JSON");
  dump->add_option("FILE", file, "replay file")->required();
  dump->add_flag("--json", json, "one JSON object with the header and the list of inputs");
  CLI::App* convert = app.add_subcommand("convert", "Converts between .qfr, .dava, .gdr.json and .gdr by the names' extensions");
  convert->add_option("IN", inPath, "replay file to read")->required();
  convert->add_option("OUT", outPath, "replay file to write")->required();
  convert->footer(conversionRules);
  CLI::App* plot = app.add_subcommand("plot", "Draws a timeline per player of when the button is held");
  plot->add_option("FILE", file, "replay file")->required();
  plot->add_option("-o,--output", outPath, "timeline.svg, or timeline.png (through ImageMagick's convert)")->required();
  ClicksArguments clicksArguments;
  CLI::App* clicks = addClicksCommand(app, clicksArguments);

  std::vector<const char*> argv{"dava-replay"};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& error) {
    return app.exit(error, out, err) == 0 ? 0 : 2;
  }

  try {
    if (info->parsed()) {
      writeInfo(loadReplayDocument(file), out);
    } else if (dump->parsed()) {
      const ReplayDocument document = loadReplayDocument(file);
      if (json) writeDumpJson(document, out);
      else writeDump(document, out);
    } else if (convert->parsed()) {
      for (const std::string& warning : convertReplayFile(inPath, outPath)) err << "dava-replay: warning: " << oneLine(warning) << '\n';
    } else if (plot->parsed()) {
      plotReplayFile(file, outPath);
    } else if (clicks->parsed()) {
      runClicksCommand(clicksArguments, out, err);
    }
  } catch (const std::bad_alloc&) {
    err << "dava-replay: error: out of memory\n";
    return 1;
  } catch (const std::exception& error) {
    err << "dava-replay: error: " << oneLine(error.what()) << '\n';
    return 1;
  }
  out.flush();
  return 0;
}
