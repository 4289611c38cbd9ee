// The stand-in game's play script: what each line becomes, and the lines it refuses (a test's
// typo must stop the run with the line named, never play something else).
#include "standin/play_script.h"

#include <gtest/gtest.h>

namespace {

TEST(PlayScript, ReadsEveryCommandWithItsArgument) {
  // Both line endings are mixed, and the last line has spaces on either side, which must not
  // become part of the command.
  const std::string text =
      "# a comment\r\n"
      "\r\n"
      "frames 12\r\n"
      "wait-file go record\n"
      "enter the longer practice level\n"
      "practice on\n"
      "press\n"
      "release two\n"
      "wait-seconds 1.5\n"
      "key 67\n"
      "  quit  \n";
  std::vector<ScriptAction> actions;
  std::string error;
  ASSERT_TRUE(parsePlayScript(text, actions, error)) << error;
  ASSERT_EQ(actions.size(), 9u);
  EXPECT_EQ(actions[0].command, ScriptCommand::Frames);
  EXPECT_EQ(actions[0].number, 12);
  EXPECT_EQ(actions[0].line, 3);
  EXPECT_EQ(actions[1].text, "go record");
  EXPECT_EQ(actions[2].command, ScriptCommand::Enter);
  EXPECT_EQ(actions[2].text, "the longer practice level");
  EXPECT_EQ(actions[3].number, 1);
  // Without an argument a press belongs to player one; "two" names the other player, as the
  // release shows.
  EXPECT_TRUE(actions[4].playerOne);
  EXPECT_EQ(actions[5].command, ScriptCommand::Release);
  EXPECT_FALSE(actions[5].playerOne);
  EXPECT_DOUBLE_EQ(actions[6].seconds, 1.5);
  EXPECT_EQ(actions[7].number, 67);
  EXPECT_EQ(actions[8].command, ScriptCommand::Quit);
  EXPECT_TRUE(isWait(actions[0].command));
  EXPECT_FALSE(isWait(actions[2].command));
}

TEST(PlayScript, RefusesABadLineAndNamesIt) {
  // The whole argument must be a number, so "12x" is refused and not read as 12. 9999999999 is
  // beyond a 32-bit int, whose largest value is 2147483647, and must not wrap into some other
  // count.
  const struct {
    const char* what;
    const char* line;
  } badLines[] = {
      {"a frame count is needed", "frames"},
      {"a negative frame count", "frames -3"},
      {"a frame count that is not a whole number", "frames 12x"},
      {"too large for a frame count", "frames 9999999999"},
      {"two players only", "press three"},
      {"practice is on or off", "practice maybe"},
      {"a negative wait", "wait-seconds -1"},
      {"a wait that is not a number", "wait-seconds soon"},
      {"a level needs a name", "enter"},
      {"a song needs its offset and its file", "song music.wav"},
      {"a song's offset is whole milliseconds", "song 1.5 music.wav"},
      {"a song needs a file", "song 2500"},
      {"quit takes no argument", "quit now"},
      {"no such command", "jump"},
  };
  for (const auto& [what, bad] : badLines) {
    SCOPED_TRACE(what);
    std::vector<ScriptAction> actions;
    std::string error;
    EXPECT_FALSE(parsePlayScript(std::string("enter level\n") + bad + "\nquit\n", actions, error)) << bad;
    EXPECT_NE(error.find("line 2"), std::string::npos) << bad << ": " << error;
  }
}

TEST(PlayScript, ASongHasItsOffsetAndTheRestOfTheLineAsItsFile) {
  std::vector<ScriptAction> actions;
  std::string error;
  // The file is all that follows the offset, with its inner space, apostrophe and accented letter
  // kept, while the space at the line's end is dropped.
  ASSERT_TRUE(parsePlayScript("song 2500 music/chanson d'été.wav \nsong off\n", actions, error)) << error;
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0].command, ScriptCommand::Song);
  EXPECT_EQ(actions[0].number, 2500);
  EXPECT_EQ(actions[0].text, "music/chanson d'été.wav");
  // "song off" is the same command with -1 as its number, so code that plays songs must test for
  // -1 before using it as an offset.
  EXPECT_EQ(actions[1].number, -1);
  EXPECT_FALSE(isWait(actions[0].command));
}

}  // namespace
