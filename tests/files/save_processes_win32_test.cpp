// Saves and imports of one replay by several processes at once, and saves killed mid-write, on
// Windows' own file functions (under Wine), in a folder of a name in four scripts. The program is
// also each of those processes: started with "--role" it plays one part and prints what it saw.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "files/replay_files.h"
#include "platform/os_files.h"

namespace {

namespace fs = std::filesystem;

constexpr DWORD childTimeout = 120000;  // ms; a child still running then has hung

// The replay a saver writes: `count` presses, all at frame `tag`, so that any file read back
// shows whole which process wrote it.
Replay taggedReplay(const char* name, int count, int32_t tag) {
  Replay replay;
  replay.name = name;
  replay.frameInterval = 1.0f / 240.0f;
  replay.speed = 1.0f;
  replay.inputs.assign(static_cast<size_t>(count), makeInput(tag, true, true));
  return replay;
}

// A replay read back is one saver's whole: `count` inputs of one of the tags given.
bool isWhole(const Replay& replay, int count, std::initializer_list<int32_t> tags) {
  if (replay.inputs.size() != static_cast<size_t>(count)) return false;
  const int32_t tag = replay.inputs.front().frame;
  if (std::find(tags.begin(), tags.end(), tag) == tags.end()) return false;
  return std::all_of(replay.inputs.begin(), replay.inputs.end(),
                     [&](const Input& input) { return input.frame == tag && input.pressed && input.playerFlag; });
}

bool fileExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// --- The children's parts. Each runs in the test's folder, with the replays folder below it.

// save COUNT INPUTS TAG: saves the replay "run" COUNT times.
int saveRole(int count, int inputs, int32_t tag) {
  Replay replay = taggedReplay("run", inputs, tag);
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    std::string why;
    if (saveReplayFile(replay, why)) continue;
    ++failed;
    std::printf("save failed: %s\n", why.c_str());
  }
  std::printf("saves failed: %d of %d\n", failed, count);
  return 0;
}

// import INPUTS: loads "run" until the file "stop" appears, checking that each load is one
// saver's whole replay.
int importRole(int inputs) {
  int failed = 0, garbled = 0, done = 0;
  while (!fileExists("stop")) {
    ++done;
    const auto replay = loadFrameReplay("run");
    if (!replay) ++failed;
    if (replay && !isWhole(*replay, inputs, {1, 2})) ++garbled;
  }
  std::printf("imports failed: %d of %d, garbled: %d\n", failed, done, garbled);
  return 0;
}

// save-forever INPUTS: saves the replay "run" until killed.
int saveForeverRole(int inputs) {
  Replay replay = taggedReplay("run", inputs, 7);
  for (;;) {
    std::string why;
    saveReplayFile(replay, why);
  }
}

// hold: saves "replays\held.qfr", stopping after its first bytes until the file "release"
// appears. Exits 0 when the save completed.
int holdRole() {
  if (!ensureReplaysFolder()) return 2;
  int parts = 0;
  const OsByteSource waiting = [](void* context, uint8_t* buffer, size_t) -> size_t {
    int& parts = *static_cast<int*>(context);
    if (parts == 1)
      while (!fileExists("release")) Sleep(5);
    if (parts++ == 3) return 0;
    buffer[0] = 'h';
    return 1;
  };
  std::string why;
  if (osReplaceFileFrom("replays\\held.qfr", waiting, &parts, &why)) return 0;
  std::printf("held save failed: %s\n", why.c_str());
  return 1;
}

int playRole(int argc, char** argv) {
  const std::string role = argv[2];
  const auto number = [&](int at) { return at < argc ? std::atoi(argv[at]) : 0; };
  int status = 3;
  if (role == "save") status = saveRole(number(3), number(4), number(5));
  if (role == "import") status = importRole(number(3));
  if (role == "save-forever") status = saveForeverRole(number(3));
  if (role == "hold") status = holdRole();
  if (role == "exit") status = 0;
  std::fflush(stdout);
  return status;
}

// --- The tests.

std::wstring ownPath() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

struct Child {
  HANDLE process = nullptr;
  DWORD id = 0;
  std::wstring output;  // the file its standard output goes to
};

// Starts this program in a role, in the current folder, its output going to `output`.
Child startChild(const std::wstring& arguments, const std::wstring& output = L"") {
  Child child;
  child.output = output;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE out = INVALID_HANDLE_VALUE;
  if (!output.empty())
    out = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  if (out != INVALID_HANDLE_VALUE) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = out;
  }
  std::wstring command = L"\"" + ownPath() + L"\" --role " + arguments;
  PROCESS_INFORMATION info{};
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
    CloseHandle(info.hThread);
    child.process = info.hProcess;
    child.id = info.dwProcessId;
  }
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  return child;
}

// Waits for the child's end; its exit code, or -1 when it hung (it is then ended).
int finish(Child& child) {
  if (!child.process) return -1;
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(child.process, childTimeout) != WAIT_OBJECT_0) {
    TerminateProcess(child.process, 9);
    WaitForSingleObject(child.process, INFINITE);
  } else {
    GetExitCodeProcess(child.process, &code);
  }
  CloseHandle(child.process);
  child.process = nullptr;
  return static_cast<int>(code);
}

std::string outputOf(const Child& child) {
  std::ifstream in(fs::path(child.output), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool processRunning(DWORD id) {
  const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (!process) return false;
  const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  CloseHandle(process);
  return running;
}

std::wstring temporaryName(DWORD id, int attempt) {
  return L"dava-save-" + std::to_wstring(id) + L"-" + std::to_wstring(attempt) + L".tmp";
}

// The temporary files of saves in the replays folder, and their bytes.
std::vector<std::wstring> temporaries(uint64_t* bytes = nullptr) {
  std::vector<std::wstring> names;
  if (bytes) *bytes = 0;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(L"replays", ignored)) {
    const std::wstring name = entry.path().filename().wstring();
    if (name.rfind(L"dava-save-", 0) != 0) continue;
    names.push_back(name);
    if (bytes) *bytes += entry.file_size(ignored);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::wstring> entries() {
  std::vector<std::wstring> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(L"replays", ignored))
    names.push_back(entry.path().filename().wstring());
  std::sort(names.begin(), names.end());
  return names;
}

// Waits until the replays folder holds a temporary file of the process; false after 30 s.
bool awaitTemporaryOf(DWORD id) {
  const std::wstring prefix = L"dava-save-" + std::to_wstring(id) + L"-";
  for (int waited = 0; waited < 30000; ++waited) {
    for (const std::wstring& name : temporaries())
      if (name.rfind(prefix, 0) == 0) return true;
    Sleep(1);
  }
  return false;
}

void put(const std::wstring& path) { std::ofstream(fs::path(path), std::ios::binary) << "left"; }

bool saveSmall(const char* name) {
  Replay replay = taggedReplay(name, 3, 5);
  std::string why;
  const bool saved = saveReplayFile(replay, why);
  EXPECT_TRUE(saved) << why;
  return saved;
}

// Each test in a fresh folder of a non-ASCII name under the temporary folder, made current; the
// replays folder is made below it.
class SaveProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    folder_ = fs::path(temp) / (L"dava-\u540C\u6642-\u0416-\u00E9-\U0001F600-" +
                                std::to_wstring(GetCurrentProcessId()) + L"-" + std::wstring(test.begin(), test.end()));
    ASSERT_TRUE(fs::create_directory(folder_));
    ASSERT_TRUE(SetCurrentDirectoryW(folder_.c_str()));
    ASSERT_TRUE(ensureReplaysFolder());
  }
  void TearDown() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    SetCurrentDirectoryW(temp);
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

 private:
  fs::path folder_;
};

// Two processes save one replay while a third imports it: every save and every import
// succeeds, and each import reads one save whole.
TEST_F(SaveProcesses, TwoSavingOneReplayWhileAThirdImportsItAllSucceed) {
  constexpr int saves = 400, inputs = 10000;
  Child first = startChild(L"save " + std::to_wstring(saves) + L" " + std::to_wstring(inputs) + L" 1", L"first.txt");
  Child second = startChild(L"save " + std::to_wstring(saves) + L" " + std::to_wstring(inputs) + L" 2", L"second.txt");
  Child importer = startChild(L"import " + std::to_wstring(inputs), L"importer.txt");
  ASSERT_TRUE(first.process && second.process && importer.process);
  EXPECT_EQ(finish(first), 0);
  EXPECT_EQ(finish(second), 0);
  put(L"stop");
  EXPECT_EQ(finish(importer), 0);

  for (const Child* saver : {&first, &second}) {
    const std::string said = outputOf(*saver);
    std::printf("%s", said.c_str());
    int failed = -1, of = -1;
    const size_t summary = said.rfind("saves failed: ");
    ASSERT_NE(summary, std::string::npos) << said;
    ASSERT_EQ(std::sscanf(said.c_str() + summary, "saves failed: %d of %d", &failed, &of), 2) << said;
    EXPECT_EQ(failed, 0) << said;
    EXPECT_EQ(of, saves);
  }
  const std::string said = outputOf(importer);
  std::printf("%s", said.c_str());
  int failed = -1, done = -1, garbled = -1;
  ASSERT_EQ(std::sscanf(said.c_str(), "imports failed: %d of %d, garbled: %d", &failed, &done, &garbled), 3) << said;
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(garbled, 0);
  EXPECT_GT(done, 0);
  const auto last = loadFrameReplay("run");
  ASSERT_NE(last, nullptr);
  EXPECT_TRUE(isWhole(*last, inputs, {1, 2}));
  EXPECT_EQ(temporaries(), std::vector<std::wstring>{});
}

// Saves killed mid-write leave their temporary files; the next save into the folder removes
// every one of them, and the replay file is always one save's whole.
TEST_F(SaveProcesses, SavesKilledMidWriteLeaveNothingOnceTheNextSaveIsDone) {
  constexpr int kills = 30, inputs = 1000000;
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> delay(0, 15);
  for (int kill = 0; kill < kills; ++kill) {
    Child saver = startChild(L"save-forever " + std::to_wstring(inputs));
    ASSERT_NE(saver.process, nullptr);
    ASSERT_TRUE(awaitTemporaryOf(saver.id)) << "kill " << kill;
    Sleep(static_cast<DWORD>(delay(random)));
    TerminateProcess(saver.process, 9);
    WaitForSingleObject(saver.process, INFINITE);
    CloseHandle(saver.process);
  }
  uint64_t bytes = 0;
  const size_t left = temporaries(&bytes).size();
  std::printf("after %d kills: %zu temporary files left, %.1f MB\n", kills, left, static_cast<double>(bytes) / 1e6);
  if (const auto replay = loadFrameReplay("run")) {
    EXPECT_TRUE(isWhole(*replay, inputs, {7}));
  }

  ASSERT_TRUE(saveSmall("other"));
  EXPECT_EQ(temporaries(), std::vector<std::wstring>{});
}

// A running process's temporary files stay through a save into their folder, the one it is
// writing (open) and one it has closed alike, while the leftovers of an ended process and of this
// process's id go. Once that process has ended, its files go too.
TEST_F(SaveProcesses, ARunningProcesssTemporaryFilesStayWhileLeftoversGo) {
  Child ended = startChild(L"exit");
  ASSERT_EQ(finish(ended), 0);
  ASSERT_FALSE(processRunning(ended.id));
  Child holder = startChild(L"hold", L"holder.txt");
  ASSERT_NE(holder.process, nullptr);
  ASSERT_TRUE(awaitTemporaryOf(holder.id));
  const std::vector<std::wstring> writing = temporaries();
  ASSERT_EQ(writing.size(), 1u);
  put(L"replays\\" + temporaryName(holder.id, 57));
  put(L"replays\\" + temporaryName(ended.id, 0));
  put(L"replays\\" + temporaryName(GetCurrentProcessId(), 5));

  ASSERT_TRUE(saveSmall("other"));
  std::vector<std::wstring> expected{writing[0], temporaryName(holder.id, 57), L"other.qfr"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(), expected);

  put(L"release");
  EXPECT_EQ(finish(holder), 0) << outputOf(holder);
  std::ifstream held("replays\\held.qfr", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(held), {}), "hhh");
  held.close();
  expected = {temporaryName(holder.id, 57), L"held.qfr", L"other.qfr"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(), expected);
  ASSERT_FALSE(processRunning(holder.id));
  ASSERT_TRUE(saveSmall("other"));
  EXPECT_EQ(entries(), (std::vector<std::wstring>{L"held.qfr", L"other.qfr"}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 && std::strcmp(argv[1], "--role") == 0) return playRole(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
