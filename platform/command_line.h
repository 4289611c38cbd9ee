#pragma once
// A command line read into its arguments as the C runtime of a Windows program reads it (and as
// Wine reads one for a Linux program it starts), so that a command written once means the same
// arguments to every program that runs it: the render's encoder command on Windows, under Wine
// and natively. Pure code, built everywhere.
//
// The program, the first argument, runs to the next space or tab, or when it starts with a quote
// to the next quote. In the arguments after it spaces and tabs separate, quotes group (two quotes
// within quotes are one literal quote), and backslashes are literal except before a quote: 2n
// backslashes and a quote are n backslashes and the quote's grouping, 2n + 1 are n backslashes and
// a literal quote.
#include <string>
#include <string_view>
#include <vector>

struct CommandProgram {
  std::string program;  // the first argument
  std::string rest;     // the text of the arguments after it, from the first that is not blank
};
CommandProgram commandProgram(std::string_view commandLine);

// Every argument, the program first; nothing for a blank line.
std::vector<std::string> commandArguments(std::string_view commandLine);

// One argument quoted so that the reading above gives it back as it is.
std::string quotedArgument(std::string_view argument);
