// The Win32 file seam on Windows' own file functions (under Wine): the save, replace and read
// round trip, and a save that cannot complete keeping the previous file.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bot_state.h"
#include "core/replay_operations.h"
#include "files/replay_files.h"
#include "platform/os_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes pressAt120 = {0x89, 0x88, 0x88, 0x3C, 0x00, 0x00, 0x80, 0x3F, 0x78, 0x00, 0x00, 0x00, 0x31, 0x30};

bool pathExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

Bytes readBack(const char* path) {
  Bytes bytes;
  EXPECT_TRUE(osReadFile(path, bytes)) << path;
  return bytes;
}

// Each test in its own fresh folder under the temporary directory, as the current directory.
class Win32Files : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    folder_ = std::string(temp) + "dava-files-" + std::to_string(GetCurrentProcessId()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr)) << folder_;
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
    bot = BotState{};
  }
  void TearDown() override {
    bot = BotState{};
    for (const char* name : {"replays\\take.qfr", "replays\\take.qfr.tmp", "replays\\empty.qfr"}) {
      SetFileAttributesA(name, FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(name);
    }
    RemoveDirectoryA("replays\\take.qfr.tmp");
    RemoveDirectoryA("replays");
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    SetCurrentDirectoryA(temp);
    RemoveDirectoryA(folder_.c_str());
  }

  static Replay& makeCurrent(std::vector<Input> inputs) {
    bot.currentReplay = std::make_unique<Replay>();
    bot.currentReplay->name = "take";
    bot.currentReplay->frameInterval = 1.0f / 60.0f;
    bot.currentReplay->speed = 1.0f;
    bot.currentReplay->inputs = std::move(inputs);
    return *bot.currentReplay;
  }

 private:
  std::string folder_;
};

TEST_F(Win32Files, TheFolderIsMadeOnceAndThenCountsAsThere) {
  EXPECT_TRUE(ensureReplaysFolder());
  EXPECT_TRUE(ensureReplaysFolder());
  EXPECT_TRUE(GetFileAttributesA("replays") & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_FALSE(osEnsureDirectory("missing\\replays"));
}

TEST_F(Win32Files, SaveReplaceAndReadGiveTheFileExactly) {
  Replay& replay = makeCurrent({makeInput(120, true, false), makeInput(121, false, false)});
  saveReplay();
  replay.inputs.resize(1);
  saveReplay();  // a shorter second save: replaced, not overwritten in place
  EXPECT_EQ(readBack("replays\\take.qfr"), pressAt120);
  EXPECT_FALSE(pathExists("replays\\take.qfr.tmp"));
  const auto loaded = loadFrameReplay("take");
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->inputs.size(), 1u);
  EXPECT_EQ(loaded->inputs[0].frame, 120);
  EXPECT_EQ(loaded->name, "take");
}

TEST_F(Win32Files, AnEmptyFileReadsAsNoBytesAndADirectoryOrMissingFileNotAtAll) {
  ASSERT_TRUE(ensureReplaysFolder());
  ASSERT_TRUE(osReplaceFile("replays\\empty.qfr", nullptr, 0));
  EXPECT_EQ(readBack("replays\\empty.qfr"), Bytes{});
  Bytes bytes{1};
  EXPECT_FALSE(osReadFile("replays", bytes));
  EXPECT_FALSE(osReadFile("replays\\missing.qfr", bytes));
}

// A level or import named after a device ("CON", "COM1", "NUL") opens the device, not a file:
// it is neither read (a read of the console would wait for the keyboard) nor written to.
TEST_F(Win32Files, DeviceNamesAreNeitherReadNorWritten) {
  ASSERT_TRUE(ensureReplaysFolder());
  for (const char* name : {"CON", "NUL", "COM1"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(loadFrameReplay(name), nullptr);
    const std::string path = std::string("replays\\") + name + ".qfr";
    EXPECT_FALSE(osReplaceFile(path.c_str(), pressAt120.data(), pressAt120.size()));
  }
}

TEST_F(Win32Files, ASaveWhoseTemporaryFileCannotBeMadeKeepsThePreviousFile) {
  Replay& replay = makeCurrent({makeInput(120, true, false)});
  saveReplay();
  ASSERT_TRUE(CreateDirectoryA("replays\\take.qfr.tmp", nullptr));
  replay.inputs.assign(50, makeInput(1, false, true));
  saveReplay();
  EXPECT_EQ(readBack("replays\\take.qfr"), pressAt120);
  EXPECT_TRUE(GetFileAttributesA("replays\\take.qfr.tmp") & FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(Win32Files, ASaveOverAFileHeldByAnotherProgramKeepsItAndRemovesTheTemporaryFile) {
  Replay& replay = makeCurrent({makeInput(120, true, false)});
  saveReplay();
  // Held open without sharing: it can be neither replaced nor deleted meanwhile.
  const HANDLE held = CreateFileA("replays\\take.qfr", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  replay.inputs.assign(50, makeInput(1, false, true));
  const Bytes bytes(8 + 6 * 50, 0x31);
  EXPECT_FALSE(osReplaceFile("replays\\take.qfr", bytes.data(), bytes.size()));
  EXPECT_FALSE(pathExists("replays\\take.qfr.tmp"));
  CloseHandle(held);
  EXPECT_EQ(readBack("replays\\take.qfr"), pressAt120);
}

TEST_F(Win32Files, AReadOnlyTargetIsNotReplaced) {
  makeCurrent({makeInput(120, true, false)});
  saveReplay();
  ASSERT_TRUE(SetFileAttributesA("replays\\take.qfr", FILE_ATTRIBUTE_READONLY));
  const Bytes bytes(20, 0x30);
  EXPECT_FALSE(osReplaceFile("replays\\take.qfr", bytes.data(), bytes.size()));
  EXPECT_FALSE(pathExists("replays\\take.qfr.tmp"));
  EXPECT_EQ(readBack("replays\\take.qfr"), pressAt120);
}

}  // namespace
