// dava-replay in a shell pipeline: the built program's --version, "-" for standard input and
// output with --format, and what it says on standard error while standard output carries data.
#include <sys/wait.h>

#include <cstdlib>

#include "tool_fixture.h"
#include "version/dava_version.h"

namespace {

using ShellTest = ToolTest;

// Runs the built program with `arguments` (shell words) and returns its exit status.
int shell(const std::string& arguments) {
  const std::string command = std::string("'") + DAVA_REPLAY_PROGRAM + "' " + arguments;
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Player one presses at 50, releases at 20, presses at 30: out of frame order.
Bytes outOfOrderReplay() {
  Bytes bytes = header(1.0f / 60.0f, 1.0f);
  record(bytes, 50, '1', '1');
  record(bytes, 20, '0', '1');
  record(bytes, 30, '1', '1');
  return bytes;
}

TEST_F(ShellTest, VersionIsTheProjectsVersion) {
  ASSERT_EQ(shell("--version >out.txt 2>err.txt"), 0);
  EXPECT_EQ(readText("out.txt"), std::string("dava-replay ") + DAVA_VERSION + "\n");
  EXPECT_EQ(readText("err.txt"), "");
}

TEST_F(ShellTest, DashReadsStandardInputAndWritesStandardOutputInTheFormatGiven) {
  writeFile("take.qfr", outOfOrderReplay());
  ASSERT_EQ(runTool({"convert", "take.qfr", "file.gdr.json"}).status, 0);
  ASSERT_EQ(runTool({"convert", "take.qfr", "file.gdr"}).status, 0);
  const struct {
    const char* what;
    std::string arguments;
    const char* same;  // the file the output must equal
  } rows[] = {
      {"standard output as GDR JSON", "convert take.qfr - --format gdr.json >out.bin 2>err.txt", "file.gdr.json"},
      {"standard input from .qfr", "convert - out.bin --format qfr --to qfr <take.qfr 2>err.txt", "take.qfr"},
      {"both ends through a pipe",
       "convert take.qfr - --to gdr <take.qfr 2>err.txt | '" DAVA_REPLAY_PROGRAM
       "' convert - out.bin --from gdr --to gdr 2>>err.txt",
       "file.gdr"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove("out.bin");
    ASSERT_EQ(shell(row.arguments), 0) << readText("err.txt");
    EXPECT_EQ(readFile("out.bin"), readFile(row.same));
  }
  // Read from standard input, the level has no file name to be named after.
  EXPECT_EQ(shell("info - --format qfr <take.qfr >info.txt 2>err.txt"), 0) << readText("err.txt");
  EXPECT_NE(readText("info.txt").find("inputs: 3"), std::string::npos) << readText("info.txt");
}

TEST_F(ShellTest, WarningsGoToStandardErrorAndLeaveTheDataOnStandardOutputAlone) {
  writeFile("take.qfr", outOfOrderReplay());
  ASSERT_EQ(runTool({"convert", "take.qfr", "file.gdr2"}).status, 0);
  ASSERT_EQ(shell("convert take.qfr - --format gdr2 >out.bin 2>err.txt"), 0);
  EXPECT_EQ(readFile("out.bin"), readFile("file.gdr2"));
  EXPECT_TRUE(hasLineStartingWith(readText("err.txt"), "dava-replay: warning: ")) << readText("err.txt");
  EXPECT_NE(readText("err.txt").find("out of frame order"), std::string::npos) << readText("err.txt");
}

TEST_F(ShellTest, DashWithoutAFormatIsRefusedBeforeAnythingIsRead) {
  writeFile("take.qfr", outOfOrderReplay());
  const struct {
    const char* what;
    const char* arguments;
    const char* error;
  } rows[] = {
      {"standard input", "info - <take.qfr",
       "dava-replay: error: standard input (\"-\") needs --format to tell its format\n"},
      {"standard output", "convert take.qfr -",
       "dava-replay: error: standard output (\"-\") needs --format to tell its format\n"},
      {"a format that does not exist", "info - --format txt <take.qfr",
       "dava-replay: error: --format txt: not a format (qfr, dava, gdr.json, gdr, gdr2) (see --help)\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_NE(shell(std::string(row.arguments) + " >out.bin 2>err.txt"), 0);
    EXPECT_EQ(readText("err.txt"), row.error);
    EXPECT_EQ(readText("out.bin"), "");
  }
}

}  // namespace
