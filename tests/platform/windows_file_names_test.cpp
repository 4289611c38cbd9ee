// Windows' rules on file names, checked before a save so that the file written is exactly the one
// the name says: names Windows takes as they are, and names it would refuse, change or send to a
// device.
#include "platform/windows_file_names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each row gives one UTF-8 name to windowsFileNameProblem, which answers nullptr for a name that
// can be saved and otherwise a text that begins with the reason. Several rules have rows on both
// sides of their edge, such as COM1 refused and COM10 taken, so a check that is too wide fails
// here as well as one that is too narrow.
TEST(WindowsFileNames, TakesNamesAsTheyAreAndSaysWhyOthersCannotBeSaved) {
  struct Row {
    const char* what;
    std::string name;
    const char* problem;  // the start of the answer; nullptr: the name can be saved
  };
  // The extension counts towards the limit: 251 letters and the 4 characters of ".qfr" make 255
  // units, while 252 letters make 256 and are refused.
  const std::string longest = std::string(251, 'a') + ".qfr";
  // Length is counted in UTF-16 units, not in bytes: the emoji takes 4 bytes but 2 units, so 249 +
  // 2 + 4 = 255 is taken and 250 + 2 + 4 = 256 is refused. Some literals are split after a \x
  // escape because the escape would take in the hex digits b and e of "ber".
  const Row rows[] = {
      {"a plain name", "take.qfr", nullptr},
      {"spaces, dots and brackets inside", "my run (2). v1.qfr", nullptr},
      {"non-ASCII letters",
       "\xC3\x9C"
       "ber l\xC3\xA4ufe \xE6\x97\xA5\xE6\x9C\xAC.qfr",
       nullptr},
      {"a letter outside the basic plane counts two units", std::string(249, 'a') + "\xF0\x9F\x98\x80.qfr", nullptr},
      {"255 units", longest, nullptr},
      {"a device's name inside a longer stem", "CONSOLE.qfr", nullptr},
      {"COM followed by two digits", "COM10.qfr", nullptr},
      {"the 8.3-like form of a real name", "ABCDEF~1.qfr", nullptr},
      {"256 units", std::string(252, 'a') + ".qfr", "is too long"},
      {"256 units with a letter outside the basic plane", std::string(250, 'a') + "\xF0\x9F\x98\x80.qfr",
       "is too long"},
      {"CON", "CON.qfr", "is the name of a device"},
      {"nul in lower case", "nul.qfr", "is the name of a device"},
      {"a device with spaces before the extension", "aux  .qfr", "is the name of a device"},
      {"a device without extension", "PRN", "is the name of a device"},
      {"COM1", "COM1.qfr", "is the name of a device"},
      {"LPT9", "lpt9.qfr", "is the name of a device"},
      {"COM with a superscript digit", "COM\xC2\xB9.qfr", "is the name of a device"},
      {"the console's input", "CONIN$.qfr", "is the name of a device"},
      {"a question mark", "what?.qfr", "holds a character"},
      {"a star", "a*b.qfr", "holds a character"},
      {"a pipe", "a|b.qfr", "holds a character"},
      {"angle brackets", "<run>.qfr", "holds a character"},
      {"a double quote", "say \"hi\".qfr", "holds a character"},
      {"a colon, which names a stream", "run:x.qfr", "holds a character"},
      {"a tab", "a\tb.qfr", "holds a character"},
      {"a trailing dot", "take.", "ends with a dot or a space"},
      {"a trailing space", "take ", "ends with a dot or a space"},
      {"nothing", "", "is empty"},
      {"a lone continuation byte", "a\x80.qfr", "is not valid UTF-8"},
      {"an overlong slash", "\xC0\xAF.qfr", "is not valid UTF-8"},
      {"a surrogate code point", "\xED\xA0\x80.qfr", "is not valid UTF-8"},
      {"a cut sequence", "a\xE6\x97", "is not valid UTF-8"},
      {"a Latin-1 byte",
       "\xFC"
       "ber.qfr",
       "is not valid UTF-8"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const char* problem = windowsFileNameProblem(row.name);
    if (!row.problem) {
      EXPECT_EQ(problem, nullptr) << problem;
    } else {
      // Ends the test on nullptr, because a std::string must not be built from a null pointer.
      ASSERT_NE(problem, nullptr);
      // With position 0, rfind can match only at the very start, so 0 means that the answer begins
      // with the row's text.
      EXPECT_EQ(std::string(problem).rfind(row.problem, 0), 0u) << problem;
    }
  }
}

}  // namespace
