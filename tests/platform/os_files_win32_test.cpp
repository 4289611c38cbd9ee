// The Win32 file seam on Windows' own file functions (under Wine): the save, replace and read
// round trip; a save that cannot complete keeping the previous file and saying why on the
// console; names that Windows would send elsewhere refused; names in UTF-8 saved and found again
// under exactly the name typed.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/bot_state.h"
#include "core/replay_operations.h"
#include "files/replay_files.h"
#include "platform/os_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes pressAt120 = {0x89, 0x88, 0x88, 0x3C, 0x00, 0x00, 0x80, 0x3F, 0x78, 0x00, 0x00, 0x00, 0x31, 0x30};

// The names in the replays folder as UTF-16, sorted.
std::vector<std::wstring> folderEntries() {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW(L"replays\\*", &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// What the bot printed on its console while `run` ran.
template <typename Run>
std::string consoleOf(Run run) {
  ::testing::internal::CaptureStdout();
  run();
  return ::testing::internal::GetCapturedStdout();
}
// The one line a save that worked prints.
std::string savedLine(const std::string& name, const std::string& count) {
  return "saved replays\\" + name + ".qfr: " + count + "\n";
}
int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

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
    for (const std::wstring& name : folderEntries()) {
      const std::wstring path = L"replays\\" + name;
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!DeleteFileW(path.c_str())) RemoveDirectoryW(path.c_str());
    }
    RemoveDirectoryA("replays");
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    SetCurrentDirectoryA(temp);
    RemoveDirectoryA(folder_.c_str());
  }

  static Replay& makeCurrent(std::vector<Input> inputs, const std::string& name = "take") {
    bot.currentReplay = std::make_unique<Replay>();
    bot.currentReplay->name = name;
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
  EXPECT_EQ(folderEntries(), std::vector<std::wstring>{L"take.qfr"});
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
  std::string why;
  EXPECT_FALSE(osReadFile("replays", bytes, &why));
  EXPECT_FALSE(osReadFile("replays\\missing.qfr", bytes, &why));
  EXPECT_FALSE(osReadFile("missing\\missing.qfr", bytes, &why));
  EXPECT_EQ(why, "") << "no file of that name, so nothing to say";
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

TEST_F(Win32Files, ASaveWhoseTemporaryFileCannotBeMadeKeepsThePreviousFileAndSaysWhy) {
  Replay& replay = makeCurrent({makeInput(120, true, false)});
  saveReplay();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string taken =
        "replays\\dava-save-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt) + ".tmp";
    ASSERT_TRUE(CreateDirectoryA(taken.c_str(), nullptr)) << taken;
  }
  replay.inputs.assign(50, makeInput(1, false, true));
  const std::string console = consoleOf([] { saveReplay(); });
  EXPECT_EQ(readBack("replays\\take.qfr"), pressAt120);
  EXPECT_EQ(lineCount(console), 1) << console;
  EXPECT_EQ(console.rfind("Dava: the replay \"take\" was not saved: no temporary file could be made", 0), 0u)
      << console;
}

// A name Windows would send to a device, refuse or shorten writes nothing: one console line says
// why, and the files already there stay byte for byte.
TEST_F(Win32Files, ASaveUnderANameWindowsWouldNotKeepWritesNothingAndSaysWhy) {
  struct Row {
    const char* what;
    std::string name;
    const char* why;  // in the console line
  };
  const Row rows[] = {
      {"the console", "CON", "is the name of a device"},
      {"the null device in lower case", "nul", "is the name of a device"},
      {"a serial port", "COM1", "is the name of a device"},
      {"a question mark", "take?", "holds a character that Windows does not allow"},
      {"a pipe", "a|b", "holds a character that Windows does not allow"},
      {"too long with its extension", std::string(252, 'x'), "is too long"},
  };
  makeCurrent({makeInput(120, true, false)});
  saveReplay();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    makeCurrent({makeInput(7, false, true)}, row.name);
    const std::string console = consoleOf([] { saveReplay(); });
    EXPECT_EQ(lineCount(console), 1) << console;
    EXPECT_NE(console.find("Dava: the replay \"" + row.name + "\" was not saved: its name " + row.why),
              std::string::npos)
        << console;
    EXPECT_EQ(folderEntries(), std::vector<std::wstring>{L"take.qfr"});
    EXPECT_EQ(readBack("replays\\take.qfr"), pressAt120);
  }
}

// Windows also finds a file by its 8.3 short name: a save or an import under another file's
// short name would reach that file. Both are refused; the other file stays as it was.
TEST_F(Win32Files, AnotherFilesShortNameIsNeitherWrittenNorRead) {
  makeCurrent({makeInput(120, true, false)}, "a replay with a long name");
  saveReplay();
  wchar_t shortPath[MAX_PATH];
  ASSERT_GT(GetShortPathNameW(L"replays\\a replay with a long name.qfr", shortPath, MAX_PATH), 0u);
  std::wstring shortName = shortPath;
  shortName = shortName.substr(shortName.find_last_of(L'\\') + 1);
  ASSERT_NE(shortName, L"a replay with a long name.qfr") << "Windows made no short name";
  ASSERT_EQ(shortName.substr(shortName.size() - 4), L".QFR");
  const std::string alias(shortName.begin(), shortName.end() - 4);  // ASCII, as every 8.3 name

  EXPECT_EQ(loadFrameReplay(alias), nullptr);
  makeCurrent({makeInput(7, false, true)}, alias);
  const std::string console = consoleOf([] { saveReplay(); });
  EXPECT_EQ(lineCount(console), 1) << console;
  EXPECT_NE(console.find("its name is the short name of another file, \"a replay with a long name.qfr\""),
            std::string::npos)
      << console;
  EXPECT_EQ(readBack("replays\\a replay with a long name.qfr"), pressAt120);
  EXPECT_EQ(folderEntries(), std::vector<std::wstring>{L"a replay with a long name.qfr"});
}

// The overlay gives names in UTF-8: the file has exactly that name in UTF-16, an import by the
// same name finds it, and a later save under it replaces it.
TEST_F(Win32Files, ANonAsciiNameIsSavedFoundAndReplacedUnderTheNameTyped) {
  const std::string typed =
      "\xC3\x9C"
      "ber l\xC3\xA4ufe \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";
  const std::wstring onDisk = L"\u00DCber l\u00E4ufe \u65E5\u672C \U0001F600.qfr";
  Replay& replay = makeCurrent({makeInput(1, false, true), makeInput(2, true, false)}, typed);
  EXPECT_EQ(consoleOf([] { saveReplay(); }), savedLine(typed, "2 inputs"));
  replay.inputs = {makeInput(120, true, false)};
  saveReplay();
  EXPECT_EQ(folderEntries(), std::vector<std::wstring>{onDisk});
  bot.currentReplay.reset();
  importReplay(typed.c_str());
  ASSERT_NE(bot.currentReplay, nullptr);
  EXPECT_EQ(bot.currentReplay->name, typed);
  ASSERT_EQ(bot.currentReplay->inputs.size(), 1u);
  EXPECT_EQ(bot.currentReplay->inputs[0].frame, 120);
}

// A name typed with its extension, in any case, means that file: the import reads it, and the
// save replaces it (the same file under Windows' comparison of names) and writes no other.
TEST_F(Win32Files, ANameTypedWithItsExtensionInAnyCaseImportsAndSavesThatFile) {
  const std::string stem = "\xD0\x96\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";  // Жé 日本 😀
  const std::wstring onDisk = L"\u0416\u00E9 \u65E5\u672C \U0001F600.QFR";
  ASSERT_TRUE(ensureReplaysFolder());
  const HANDLE made = CreateFileW((L"replays\\" + onDisk).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(made, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(made, pressAt120.data(), static_cast<DWORD>(pressAt120.size()), &written, nullptr));
  CloseHandle(made);
  makeCurrent({makeInput(7, false, true)}, stem + ".qfr");  // saved beside it as "<stem>.qfr.qfr"
  saveReplay();

  importReplay((stem + ".Qfr").c_str());
  ASSERT_NE(bot.currentReplay, nullptr);
  EXPECT_EQ(bot.currentReplay->name, stem);
  ASSERT_EQ(bot.currentReplay->inputs.size(), 1u);
  EXPECT_EQ(bot.currentReplay->inputs[0].frame, 120);
  bot.currentReplay->inputs[0].frame = 121;
  EXPECT_EQ(consoleOf([] { saveReplay(); }), savedLine(stem, "1 input"));
  const std::vector<std::wstring> names = folderEntries();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(CompareStringOrdinal(names[0].c_str(), -1, onDisk.c_str(), -1, TRUE), CSTR_EQUAL);
  EXPECT_EQ(names[1], L"\u0416\u00E9 \u65E5\u672C \U0001F600.qfr.qfr");
  Bytes replaced = pressAt120;
  replaced[8] = 121;
  EXPECT_EQ(readBack(("replays\\" + stem + ".qfr").c_str()), replaced);
}

// The temporary file's name does not grow with the target's: the longest name Windows allows
// is saved and read back.
TEST_F(Win32Files, TheLongestNameWindowsAllowsIsSavedAndRead) {
  const std::string name(251, 'x');  // 255 characters with ".qfr"
  makeCurrent({makeInput(120, true, false)}, name);
  EXPECT_EQ(consoleOf([] { saveReplay(); }), savedLine(name, "1 input"));
  EXPECT_EQ(readBack(("replays\\" + name + ".qfr").c_str()), pressAt120);
  EXPECT_EQ(folderEntries().size(), 1u);
}

TEST_F(Win32Files, ASaveOverAFileHeldByAnotherProgramKeepsItAndRemovesTheTemporaryFile) {
  Replay& replay = makeCurrent({makeInput(120, true, false)});
  saveReplay();
  // Held open without sharing: it can be neither replaced nor deleted meanwhile.
  const HANDLE held =
      CreateFileA("replays\\take.qfr", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  replay.inputs.assign(50, makeInput(1, false, true));
  const Bytes bytes(8 + 6 * 50, 0x31);
  std::string why;
  EXPECT_FALSE(osReplaceFile("replays\\take.qfr", bytes.data(), bytes.size(), &why));
  EXPECT_EQ(why.rfind("the file could not be replaced: ", 0), 0u) << why;
  EXPECT_EQ(folderEntries(), std::vector<std::wstring>{L"take.qfr"});
  Bytes unread;
  why.clear();
  EXPECT_FALSE(osReadFile("replays\\take.qfr", unread, &why));
  EXPECT_FALSE(why.empty()) << "a file that is there but held says why it was not read";
  CloseHandle(held);
  EXPECT_EQ(readBack("replays\\take.qfr"), pressAt120);
}

// Another program that has the file open for a moment: `share` is what it lets others do
// meanwhile. The file is open once the constructor returns and closed after `milliseconds`.
struct BriefHolder {
  std::thread closer;
  BriefHolder(const char* path, DWORD access, DWORD share, DWORD milliseconds) {
    const HANDLE held = CreateFileA(path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(held, INVALID_HANDLE_VALUE) << path;
    closer = std::thread([=] {
      Sleep(milliseconds);
      CloseHandle(held);
    });
  }
  ~BriefHolder() { closer.join(); }
};

// A save's move over a file holds it open for deletion; a read meanwhile still gets the file
// (as it stood before the move).
TEST_F(Win32Files, AFileBeingReplacedIsStillRead) {
  makeCurrent({makeInput(120, true, false)});
  saveReplay();
  const HANDLE moving = CreateFileA("replays\\take.qfr", DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(moving, INVALID_HANDLE_VALUE);
  EXPECT_EQ(readBack("replays\\take.qfr"), pressAt120);
  CloseHandle(moving);
}

// A read or a save that meets a file another program holds for a moment waits for it, and
// succeeds once it is let go.
TEST_F(Win32Files, AFileHeldForAMomentIsReadAndReplacedOnceLetGo) {
  Replay& replay = makeCurrent({makeInput(120, true, false)});
  saveReplay();
  {
    BriefHolder holder("replays\\take.qfr", GENERIC_READ, 0, 60);
    EXPECT_EQ(readBack("replays\\take.qfr"), pressAt120);
  }
  replay.inputs = {makeInput(7, false, true)};
  const Bytes seven = {0x89, 0x88, 0x88, 0x3C, 0x00, 0x00, 0x80, 0x3F, 0x07, 0x00, 0x00, 0x00, 0x30, 0x31};
  {
    BriefHolder holder("replays\\take.qfr", GENERIC_READ, FILE_SHARE_READ, 60);
    EXPECT_EQ(consoleOf([] { saveReplay(); }), savedLine("take", "1 input"));
  }
  EXPECT_EQ(readBack("replays\\take.qfr"), seven);
  EXPECT_EQ(folderEntries(), std::vector<std::wstring>{L"take.qfr"});
}

TEST_F(Win32Files, AReadOnlyTargetIsNotReplaced) {
  makeCurrent({makeInput(120, true, false)});
  saveReplay();
  ASSERT_TRUE(SetFileAttributesA("replays\\take.qfr", FILE_ATTRIBUTE_READONLY));
  const Bytes bytes(20, 0x30);
  std::string why;
  EXPECT_FALSE(osReplaceFile("replays\\take.qfr", bytes.data(), bytes.size(), &why));
  EXPECT_EQ(why, "the file is read-only");
  EXPECT_EQ(folderEntries(), std::vector<std::wstring>{L"take.qfr"});
  EXPECT_EQ(readBack("replays\\take.qfr"), pressAt120);
}

}  // namespace
