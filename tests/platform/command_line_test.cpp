// A command line read into arguments as the C runtime of a Windows program reads it, so that the
// render's encoder command means the same arguments natively, on Windows and under Wine; and an
// argument quoted for that reading comes back as it was.
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

// Backslashes count only in a run that ends at a quote. Three and a quote (a\\\"b) leave one
// backslash and a literal quote, a\"b; two and a quote leave one backslash, and the quote opens or
// closes a group. The first word goes by a rule of its own, in which a backslash does not escape a
// quote.
TEST(CommandLine, IsReadIntoTheArgumentsTheCRuntimeReads) {
  const struct {
    const char* what;
    const char* line;
    Arguments arguments;
  } rows[] = {
      {"blanks separate", "cat  a\tb ", {"cat", "a", "b"}},
      {"nothing at all", "  ", {}},
      {"a quoted program with blanks",
       "\"C:\\Program Files\\ffmpeg.exe\" -i -",
       {"C:\\Program Files\\ffmpeg.exe", "-i", "-"}},
      {"a program's backslashes are its own", "C:\\bin\\\"x\" y", {"C:\\bin\\\"x\"", "y"}},
      {"quotes group", "sh -c \"cat > out; echo done\"", {"sh", "-c", "cat > out; echo done"}},
      {"quotes within an argument", "ffmpeg -i a\"b c\"d", {"ffmpeg", "-i", "ab cd"}},
      {"an empty argument", "x \"\" y", {"x", "", "y"}},
      {"an escaped quote", "x \\\"a\\\"", {"x", "\"a\""}},
      {"two quotes within quotes are one", "x \"a\"\"b\"", {"x", "a\"b"}},
      {"backslashes not before a quote are kept", "x a\\\\b\\", {"x", "a\\\\b\\"}},
      {"an even run before a quote is halved and the quote groups", "x \"a\\\\\" b", {"x", "a\\", "b"}},
      {"an odd run before a quote is halved and the quote kept", "x a\\\\\\\"b", {"x", "a\\\"b"}},
      {"the shell's words are plain text",
       "sh -c \"cat > \\\"{output}\\\"; kill -9 $$\"",
       {"sh", "-c", "cat > \"{output}\"; kill -9 $$"}},
      {"a quote left open runs to the end", "x \"a b", {"x", "a b"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(commandArguments(row.line), row.arguments) << row.line;
  }
}

// The program loses its surrounding quotes and the blanks on either side, but the rest stays
// verbatim, with its quotes and double blanks, because the started program will split it itself.
TEST(CommandLine, TheProgramAndTheRestAreSplitForAProgramThatReadsItsOwn) {
  const CommandProgram quoted = commandProgram("  \"/usr/bin/ffmpeg\"   -y  \"out put.mp4\"");
  EXPECT_EQ(quoted.program, "/usr/bin/ffmpeg");
  EXPECT_EQ(quoted.rest, "-y  \"out put.mp4\"");
  const CommandProgram plain = commandProgram("Z:\\usr\\bin\\ffmpeg -version");
  EXPECT_EQ(plain.program, "Z:\\usr\\bin\\ffmpeg");
  EXPECT_EQ(plain.rest, "-version");
}

// A round trip through both functions. The empty text must still yield an argument, and a
// backslash at the end must not escape a closing quote.
TEST(CommandLine, AQuotedArgumentReadsBackAsItWas) {
  for (const std::string argument : {"", "plain", "two words", "a\"quote", "trailing\\", "C:\\path with\\", "\\\"",
                                     "log=$1; \"$@\" >>\"$log\"", "ラン é Ж 🎬"}) {
    SCOPED_TRACE(argument);
    // A word is put in front because the first one is read by the program's rule; the quoted text
    // has to come second to be read as an ordinary argument.
    EXPECT_EQ(commandArguments("program " + quotedArgument(argument)), (Arguments{"program", argument}));
  }
}

}  // namespace
