/*
 * Turns the text of a play script into a list of actions, stopping at the first line it cannot
 * read. parsePlayScript cuts the text into lines, looks up the first word of each in commandNames
 * and passes the rest to parseArgument, which checks it and fills the fields that command uses.
 * Actions are appended to the caller's vector, which is not cleared first, so those read before a
 * bad line stay in it.
 */
#include "standin/play_script.h"

#include <cstdlib>

namespace {

struct CommandName {
  const char* name;
  ScriptCommand command;
};

const CommandName commandNames[] = {
    {"frames", ScriptCommand::Frames},
    {"wait-file", ScriptCommand::WaitFile},
    {"wait-hooked", ScriptCommand::WaitHooked},
    {"wait-attempt", ScriptCommand::WaitAttempt},
    {"wait-frame", ScriptCommand::WaitFrame},
    {"wait-finish", ScriptCommand::WaitFinish},
    {"wait-seconds", ScriptCommand::WaitSeconds},
    {"wait-unloaded", ScriptCommand::WaitUnloaded},
    {"enter", ScriptCommand::Enter},
    {"song", ScriptCommand::Song},
    {"practice", ScriptCommand::Practice},
    {"press", ScriptCommand::Press},
    {"release", ScriptCommand::Release},
    {"checkpoint", ScriptCommand::Checkpoint},
    {"drop", ScriptCommand::Drop},
    {"restart", ScriptCommand::Restart},
    {"leave", ScriptCommand::Leave},
    {"key", ScriptCommand::Key},
    {"stall", ScriptCommand::Stall},
    {"mark", ScriptCommand::Mark},
    {"unload", ScriptCommand::Unload},
    {"module", ScriptCommand::Module},
    {"code", ScriptCommand::Code},
    {"quit", ScriptCommand::Quit},
};

// The carriage return is in the set so that scripts with Windows line ends parse. Blank text
// returns early, since substr from npos would throw.
std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// A whole non-negative decimal number.
bool parseCount(const std::string& text, int& out) {
  // Nine digits at most keep the value within an int: 999999999 fits, while ten digits could
  // overflow atoi. The length counts leading zeros too, and a sign is refused. On failure `out`
  // keeps its value.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  out = std::atoi(text.c_str());
  return true;
}

bool parseArgument(ScriptAction& action, const std::string& argument) {
  switch (action.command) {
    case ScriptCommand::Frames:
    case ScriptCommand::WaitAttempt:
    case ScriptCommand::WaitFrame:
    case ScriptCommand::Key:
    case ScriptCommand::Stall: return parseCount(argument, action.number);
    case ScriptCommand::WaitSeconds: {
      char* end = nullptr;
      action.seconds = std::strtod(argument.c_str(), &end);
      // strtod stops at the first character it cannot use, so "1.5s" leaves end at 's' and fails.
      // Empty text would leave end at the terminator, hence the separate test. The range test also
      // refuses "nan" and "inf", which strtod accepts.
      return !argument.empty() && *end == '\0' && action.seconds >= 0 && action.seconds < 3600;
    }
    case ScriptCommand::WaitFile:
    case ScriptCommand::Enter: action.text = argument; return !argument.empty();
    case ScriptCommand::Mark: action.text = argument; return true;
    case ScriptCommand::Song: {
      if (argument == "off") {
        // parseCount never yields a negative number, so -1 cannot be confused with a start time.
        action.number = -1;
        return true;
      }
      // Only the first space splits, so "1500 my song.wav" gives 1500 and "my song.wav". A tab in
      // its place does not split.
      const auto space = argument.find(' ');
      if (space == std::string::npos) return false;
      action.text = trim(argument.substr(space + 1));
      return parseCount(argument.substr(0, space), action.number) && !action.text.empty();
    }
    case ScriptCommand::Practice:
      if (argument != "on" && argument != "off") return false;
      action.number = argument == "on" ? 1 : 0;
      return true;
    case ScriptCommand::Press:
    case ScriptCommand::Release:
      if (!argument.empty() && argument != "one" && argument != "two") return false;
      action.playerOne = argument != "two";
      return true;
    // Commands that take no argument refuse one: "quit now" is a bad line.
    default: return argument.empty();
  }
}

}  // namespace

// A wait command missing from this list falls to the default and counts as one that does not wait.
bool isWait(ScriptCommand command) {
  switch (command) {
    case ScriptCommand::Frames:
    case ScriptCommand::WaitFile:
    case ScriptCommand::WaitHooked:
    case ScriptCommand::WaitAttempt:
    case ScriptCommand::WaitFrame:
    case ScriptCommand::WaitFinish:
    case ScriptCommand::WaitSeconds:
    case ScriptCommand::WaitUnloaded: return true;
    default: return false;
  }
}

bool parsePlayScript(const std::string& text, std::vector<ScriptAction>& actions, std::string& error) {
  int lineNumber = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    // A last line without a newline runs to the end of the text; start then passes the size and
    // the loop ends.
    if (end == std::string::npos) end = text.size();
    const std::string raw = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '#') continue;
    const auto space = line.find_first_of(" \t");
    const std::string word = line.substr(0, space);
    const std::string argument = space == std::string::npos ? std::string() : trim(line.substr(space));
    const CommandName* found = nullptr;
    for (const CommandName& candidate : commandNames) {
      if (word == candidate.name) found = &candidate;
    }
    ScriptAction action{};
    // Quit only fills the field for an unknown word: the test below returns before such an action
    // is stored.
    action.command = found ? found->command : ScriptCommand::Quit;
    action.line = lineNumber;
    if (!found || !parseArgument(action, argument)) {
      error = "play script line " + std::to_string(lineNumber) + ": cannot read \"" + line + "\"";
      return false;
    }
    actions.push_back(action);
  }
  return true;
}
