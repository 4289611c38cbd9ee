/*
 * Splits a command line into arguments and quotes single arguments for the way back.
 * commandArguments takes the program from commandProgram, where a backslash is an ordinary
 * character, and scans the rest itself with the backslash and quote rules. quotedArgument writes
 * for that second scan.
 */
#include "platform/command_line.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

size_t skipBlanks(std::string_view text, size_t at) {
  while (at < text.size() && isBlank(text[at])) ++at;
  return at;
}

}  // namespace

CommandProgram commandProgram(std::string_view commandLine) {
  size_t at = skipBlanks(commandLine, 0), end;
  CommandProgram split;
  if (at < commandLine.size() && commandLine[at] == '"') {
    end = commandLine.find('"', at + 1);
    split.program = commandLine.substr(at + 1, end == std::string_view::npos ? std::string_view::npos : end - at - 1);
    // Without a closing quote the program takes the whole line and rest stays empty.
    end = end == std::string_view::npos ? commandLine.size() : end + 1;
  } else {
    end = at;
    while (end < commandLine.size() && !isBlank(commandLine[end])) ++end;
    split.program = commandLine.substr(at, end - at);
  }
  split.rest = commandLine.substr(skipBlanks(commandLine, end));
  return split;
}

std::vector<std::string> commandArguments(std::string_view commandLine) {
  CommandProgram split = commandProgram(commandLine);
  std::vector<std::string> arguments;
  // A quoted empty program still counts as an argument; only a blank line gives none.
  if (split.program.empty() && split.rest.empty() && commandLine.find('"') == std::string_view::npos) return arguments;
  arguments.push_back(std::move(split.program));
  const std::string_view rest = split.rest;
  size_t at = 0;
  while (at < rest.size()) {
    std::string argument;
    bool quoted = false;
    // A blank ends the argument only outside quotes, so an unclosed quote runs to the end.
    for (; at < rest.size() && (quoted || !isBlank(rest[at])); ++at) {
      const char c = rest[at];
      if (c == '\\') {
        size_t backslashes = 0;
        while (at < rest.size() && rest[at] == '\\') ++backslashes, ++at;
        if (at < rest.size() && rest[at] == '"') {
          // Three backslashes and a quote give one backslash and a literal quote; two give one
          // backslash, and the quote then groups.
          argument.append(backslashes / 2, '\\');
          if (backslashes % 2 == 1) {
            argument += '"';
            continue;
          }
        } else {
          argument.append(backslashes, '\\');
        }
        --at;  // the character after the backslashes is read next
        continue;
      }
      if (c != '"') {
        argument += c;
      } else if (quoted && at + 1 < rest.size() && rest[at + 1] == '"') {
        // The pair is used up here, and quoting stays on.
        argument += '"';
        ++at;
      } else {
        quoted = !quoted;
      }
    }
    arguments.push_back(std::move(argument));
    at = skipBlanks(rest, at);
  }
  return arguments;
}

std::string quotedArgument(std::string_view argument) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Only backslashes right before a quote need doubling: one becomes three, the last escaping
    // the quote.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // Doubled so that the closing quote still closes.
  out.append(backslashes * 2, '\\');
  return out + "\"";
}
