/*
 * Writes a replay document to a stream as a summary, as one text line per input, or as JSON,
 * without changing the document. The summary goes from the header through the GDR fields, press
 * counts and time span to a list of oddities, which are reported rather than thrown. Frame and
 * position replays share the same code: timeOf turns either kind of time into a double for
 * comparing, and timeText prints it in the form that suits the replay.
 */
#include "tools/replay_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

// Nine significant digits tell any two floats apart, so a finite float printed with the default
// format reads back unchanged; a double may lose digits, which is why shortest exists. Text that
// does not fit the buffer is cut by snprintf.
std::string number(double value, const char* format = "%.9g") {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The shortest text that reads back as the same double.
std::string shortest(double value) {
  // The shortest form of a double takes at most 24 characters, so the buffer is large enough.
  // to_chars writes no terminating zero; the end pointer it returns sets the string's length.
  char text[32];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string plural(size_t count, const char* word, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? word : many);
}

int playerNumber(const Input& input) { return playerIndex(input.playerFlag) + 1; }

// The time of an input as `info` and `dump` show it: its frame, or its x in a position replay.
double timeOf(const Replay& replay, const Input& input) {
  // A double holds whole frames exactly up to 2^53, so comparing frames as doubles loses nothing
  // below that.
  return replay.positionMode ? static_cast<double>(input.xPosition) : static_cast<double>(input.frame);
}

std::string timeText(const Replay& replay, double time) {
  // Frames are printed as integers because "%.9g" would turn 1234567890 into 1.23456789e+09.
  return replay.positionMode ? number(time) : std::to_string(static_cast<int64_t>(time));
}

// Each finding is one sentence without its label; writeInfo adds "suspicious: " and takes an empty
// list to mean that nothing was found.
std::vector<std::string> suspicions(const ReplayDocument& document) {
  const Replay& replay = document.replay;
  const char* timeName = replay.positionMode ? "x position" : "frame";
  std::vector<std::string> found;
  if (replay.inputs.empty()) found.push_back("no inputs: the bot loads nothing from this file");
  if (document.partialTailBytes != 0)
    found.push_back("partial trailing record: " + plural(document.partialTailBytes, "byte", "bytes") +
                    " after the last whole record (" + std::to_string(document.fileSize) +
                    " bytes is not 8 + 6 x n); " + "not read");
  if (!document.otherInputs.empty())
    found.push_back(plural(document.otherInputs.size(), "input is", "inputs are") +
                    " for buttons other than jump (left out)");
  for (const std::string& note : document.notes) found.push_back(note);

  size_t outOfOrder = 0, negative = 0, notFinite = 0;
  std::optional<size_t> firstOutOfOrder, firstNegative;
  for (size_t i = 0; i < replay.inputs.size(); ++i) {
    const double time = timeOf(replay, replay.inputs[i]);
    // Times that are not finite are only counted. Skipping the rest keeps them from being named as
    // the first input out of order.
    if (!std::isfinite(time)) {
      ++notFinite;
      continue;
    }
    // The post-increment comes last in the condition, so it runs only for a negative frame, and it
    // yields zero only the first time, which is when the index is stored. Negative x positions are
    // not reported. The order check below counts the same way.
    if (!replay.positionMode && time < 0 && !negative++) firstNegative = i;
    // Each input is compared with the one just before it, not with the largest time so far: frames
    // 10, 5, 7 count as one input out of order, the 5.
    if (i > 0 && time < timeOf(replay, replay.inputs[i - 1]) && !outOfOrder++) firstOutOfOrder = i;
  }
  // A count above zero means the loop has set the matching index, so the optionals dereferenced
  // here and below hold a value.
  if (outOfOrder != 0)
    found.push_back(plural(outOfOrder, "input", "inputs") + " out of " + timeName + " order (first: input " +
                    std::to_string(*firstOutOfOrder) + " at " +
                    timeText(replay, timeOf(replay, replay.inputs[*firstOutOfOrder])) + " after " +
                    timeText(replay, timeOf(replay, replay.inputs[*firstOutOfOrder - 1])) + ")");
  if (negative != 0)
    found.push_back(plural(negative, "input", "inputs") + " at negative frames (first: input " +
                    std::to_string(*firstNegative) + " at frame " +
                    std::to_string(replay.inputs[*firstNegative].frame) + ")");
  if (notFinite != 0)
    found.push_back(plural(notFinite, "input has", "inputs have") + " an x position that is not finite");
  return found;
}

void writeGdrLines(const ReplayDocument& document, std::ostream& out) {
  const GdrInfo& gdr = document.gdr;
  // Text fields that are empty get no line at all, so a sparse GDR file gives a short report.
  const auto line = [&](const char* label, const std::string& value) {
    if (!value.empty()) out << label << ": " << value << '\n';
  };
  line("level", gdr.levelName);
  if (gdr.levelId != 0) out << "level id: " << gdr.levelId << '\n';
  line("author", gdr.author);
  line("description", gdr.description);
  line("bot", gdr.botName + (gdr.botVersion.empty() ? "" : " " + gdr.botVersion));
  if (gdr.gameVersion != 0) out << "game version: " << number(gdr.gameVersion) << '\n';
  // The label and the suffix change together, so a rate that was filled in is never shown as one
  // stored in the file.
  out << (gdr.frameRateAssumed ? "framerate: " : "framerate (as stored): ") << shortest(gdr.frameRate)
      << (gdr.frameRateAssumed ? " (assumed: the file gives none)\n" : "\n");
  if (gdr.platformer) out << "platformer: yes\n";
  if (!gdr.deaths.empty()) out << "deaths: " << gdr.deaths.size() << '\n';
  out << "header: "
      << (document.exactHeader ? "exact floats kept in Dava's extension"
                               : "from the framerate (frame interval 1 / framerate, speed 1)")
      << '\n';
}

}  // namespace

void writeInfo(const ReplayDocument& document, std::ostream& out) {
  const Replay& replay = document.replay;
  out << "file: " << document.path << " (" << document.fileSize << " bytes)\n";
  out << "format: " << formatDescription(document.format)
      << (isGdr(document.format) && replay.positionMode ? ", positions kept from a .dava" : "") << '\n';
  if (isGdr(document.format)) writeGdrLines(document, out);
  out << "frame interval: " << number(replay.frameInterval) << " s\n";
  out << "speed: " << number(replay.speed) << '\n';
  // The exact rate decides whether there is a usable rate, both here and for the duration below.
  // Zero, negative, infinite and NaN rates all count as none; the recognisable rate is only for
  // display.
  const float frameRate = exactFrameRate(replay);
  if (std::isfinite(frameRate) && frameRate > 0.0f)
    out << "frame rate: " << shortest(recognisableFrameRate(replay)) << " fps (exact: " << number(frameRate)
        << " = 1 / (speed x frame interval))\n";
  else
    out << "frame rate: none (1 / (speed x frame interval) is " << number(frameRate) << ")\n";
  out << "inputs: " << replay.inputs.size() << '\n';
  constexpr const char* playerLines[] = {"player one (playerFlag true, 2p false): ",
                                         "player two (playerFlag false, 2p true): "};
  for (const int player : {0, 1}) {
    size_t presses = 0, releases = 0;
    // The conditional yields the counter itself, not a copy, so the increment lands on presses or
    // releases.
    for (const Input& input : replay.inputs)
      if (playerIndex(input.playerFlag) == player) ++(input.pressed ? presses : releases);
    out << playerLines[player] << plural(presses, "press", "presses") << ", " << plural(releases, "release", "releases")
        << '\n';
  }
  const char* timeName = replay.positionMode ? "x" : "frame";
  // The span is taken from the smallest and largest finite times, since the inputs may be out of
  // order. Both stay empty when there is no finite time, and the two lines are then left out.
  std::optional<double> first, last;
  for (const Input& input : replay.inputs) {
    const double time = timeOf(replay, input);
    if (!std::isfinite(time)) continue;
    first = first ? std::min(*first, time) : time;
    last = last ? std::max(*last, time) : time;
  }
  if (first) {
    out << "first " << timeName << ": " << timeText(replay, *first) << '\n';
    out << "last " << timeName << ": " << timeText(replay, *last) << '\n';
  }
  // The duration runs from frame 0 to the last input: a last frame of 480 at 240 fps gives 2.000
  // s. A negative last frame, or a replay without inputs, gives 0.000 s.
  if (replay.positionMode)
    out << "duration: unknown (inputs are timed by x position)\n";
  else if (!std::isfinite(frameRate) || frameRate <= 0.0f)
    out << "duration: unknown (no usable frame rate)\n";
  else
    out << "duration: " << number(std::max(0.0, last.value_or(0.0)) / frameRate, "%.3f") << " s\n";
  const std::vector<std::string> found = suspicions(document);
  if (found.empty()) out << "suspicious: none\n";
  for (const std::string& line : found) out << "suspicious: " << line << '\n';
}

void writeDump(const ReplayDocument& document, std::ostream& out) {
  const Replay& replay = document.replay;
  std::string line;
  // Inputs are numbered from 0 in stored order, the same numbers that the summary's findings use,
  // so an input named there can be looked up here.
  for (size_t i = 0; i < replay.inputs.size(); ++i) {
    const Input& input = replay.inputs[i];
    line = std::to_string(i);
    line += replay.positionMode ? ": x " + number(input.xPosition) : ": frame " + std::to_string(input.frame);
    line += input.pressed ? " press player " : " release player ";
    // One digit is enough because the player number is 1 or 2.
    line += static_cast<char>('0' + playerNumber(input));
    line += '\n';
    out << line;
  }
}

void writeDumpJson(const ReplayDocument& document, std::ostream& out) {
  const Replay& replay = document.replay;
  // The ordered variant keeps keys in the order they are added; the plain json type would sort
  // them by name.
  nlohmann::ordered_json dump = nlohmann::ordered_json::object();
  dump["file"] = document.path;
  dump["format"] = formatName(document.format);
  dump["frameInterval"] = replay.frameInterval;  // not finite: written as null
  dump["speed"] = replay.speed;
  dump["frameRate"] = recognisableFrameRate(replay);
  dump["exactFrameRate"] = exactFrameRate(replay);
  nlohmann::ordered_json inputs = nlohmann::ordered_json::array();
  for (const Input& input : replay.inputs) {
    nlohmann::ordered_json entry = nlohmann::ordered_json::object();
    // An entry has either "x" or "frame", never both, so a reader can tell the kind of replay from
    // the key.
    if (replay.positionMode)
      entry["x"] = input.xPosition;
    else
      entry["frame"] = input.frame;
    entry["down"] = input.pressed;
    entry["playerFlag"] = input.playerFlag;
    // "2p" is the opposite of playerFlag: player one has playerFlag true and "2p" false.
    entry["2p"] = playerIndex(input.playerFlag) == 1;
    inputs.push_back(std::move(entry));
  }
  dump["inputs"] = std::move(inputs);
  // Text is written as UTF-8 without escaping non-ASCII characters. With the replace handler, a
  // path holding invalid UTF-8 gets replacement characters, where the default handler would throw.
  out << dump.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
}
