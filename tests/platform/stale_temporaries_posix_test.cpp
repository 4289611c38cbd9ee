// Temporary files left behind by saves that never finished (the process was killed mid-write)
// are removed by the next save into their folder, natively: those of processes that have ended
// and those of this process's id that none of its saves is writing. Running processes' files,
// and everything not of the save's own pattern, stay.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/os_files.h"
#include "tests/support/temp_current_folder.h"

namespace {

namespace fs = std::filesystem;

// A folder name in four scripts, as a player's folder may be.
const std::string folder = "\xE4\xBF\x9D\xE5\xAD\x98-\xD0\x96-\xC3\xA9-\xF0\x9F\x98\x80";  // 保存-Ж-é-😀

class StaleTemporaries : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(current_.enter("dava-stale"));
    fs::create_directory(folder);
  }
  void TearDown() override { current_.leave(); }

  // The id of a process that has ended and been waited for.
  static pid_t endedProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
  }
  static std::string temporary(long processId, int attempt) {
    return "dava-save-" + std::to_string(processId) + "-" + std::to_string(attempt) + ".tmp";
  }
  static void put(const std::string& path, size_t size = 1000) {
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
  }
  static std::vector<std::string> entries(const std::string& in) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(in)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static bool save(const std::string& path, const std::string& text = "replay") {
    std::string why;
    const bool saved = osReplaceFile(path.c_str(), reinterpret_cast<const uint8_t*>(text.data()), text.size(), &why);
    EXPECT_TRUE(saved) << why;
    return saved;
  }

 private:
  TempCurrentFolder current_;
};

TEST_F(StaleTemporaries, ThoseOfEndedProcessesAndOfThisIdGoAtTheNextSaveIntoTheirFolder) {
  const pid_t ended = endedProcess(), alsoEnded = endedProcess();
  put(folder + "/" + temporary(ended, 0), 5 << 20);
  put(folder + "/" + temporary(alsoEnded, 17));
  put(folder + "/" + temporary(alsoEnded, 99));
  put(folder + "/" + temporary(getpid(), 3));  // an earlier process of this id: no save of ours writes it
  put(folder + "/take.qfr");
  fs::create_directory("elsewhere");
  put("elsewhere/" + temporary(ended, 1));

  ASSERT_TRUE(save(folder + "\\take.qfr", "new"));
  EXPECT_EQ(entries(folder), std::vector<std::string>{"take.qfr"});
  EXPECT_EQ(entries("elsewhere"), std::vector<std::string>{temporary(ended, 1)}) << "another folder is not looked at";
  ASSERT_TRUE(save("elsewhere\\take.qfr"));
  EXPECT_EQ(entries("elsewhere"), std::vector<std::string>{"take.qfr"});
}

TEST_F(StaleTemporaries, ThoseOfRunningProcessesAndNamesOfAnotherPatternStay) {
  const std::string ended = std::to_string(endedProcess());
  const std::vector<std::string> kept = {
      temporary(getppid(), 0),  // a running process
      "dava-save-" + ended + "-0.tmp.bak",
      "dava-save-" + ended + ".tmp",
      "dava-save-" + ended + "-x.tmp",
      "dava-save-" + ended + "--1.tmp",
      "dava-save-0" + ended + "-0.tmp",
      "dava-save-" + ended + "-00.tmp",
      "dava-save-" + ended + "-0.TMP",
      "DAVA-SAVE-" + ended + "-0.tmp",
      "xdava-save-" + ended + "-0.tmp",
      "dava-save-" + ended + "-100.tmp",  // beyond the attempts a save makes
      "dava-save-4294967296-0.tmp",       // no process id is that large
      "dava-save-0-0.tmp",
      "dava-save--0.tmp",
  };
  for (const std::string& name : kept) put(folder + "/" + name);
  fs::create_directory(folder + "/" + temporary(std::stol(ended), 1));  // a folder, not a file
  put("target");
  fs::create_symlink("../target", folder + "/" + temporary(std::stol(ended), 2));

  ASSERT_TRUE(save(folder + "\\take.qfr"));
  std::vector<std::string> expected = kept;
  expected.push_back(temporary(std::stol(ended), 1));
  expected.push_back(temporary(std::stol(ended), 2));
  expected.push_back("take.qfr");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(folder), expected);
  EXPECT_TRUE(fs::exists("target"));
}

// Another thread's save, still writing its temporary file (which carries this process's id),
// keeps it through a save into the same folder, and then completes.
TEST_F(StaleTemporaries, AnotherThreadsSaveInProgressKeepsItsTemporaryFile) {
  struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool writing = false, release = false;
    int parts = 0;
  } gate;
  const OsByteSource waitingSource = [](void* context, uint8_t* buffer, size_t) -> size_t {
    Gate& gate = *static_cast<Gate*>(context);
    std::unique_lock<std::mutex> hold(gate.lock);
    if (gate.parts++ == 1) {  // the first part is written; wait before the second
      gate.writing = true;
      gate.changed.notify_all();
      gate.changed.wait(hold, [&] { return gate.release; });
    }
    if (gate.parts > 3) return 0;
    buffer[0] = 'a';
    return 1;
  };
  bool slowSaved = false;
  std::thread slow([&] {
    std::string why;
    slowSaved = osReplaceFileFrom((folder + "\\slow.qfr").c_str(), waitingSource, &gate, &why);
  });
  {
    std::unique_lock<std::mutex> hold(gate.lock);
    gate.changed.wait(hold, [&] { return gate.writing; });
  }
  const std::vector<std::string> during = entries(folder);
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(during[0].rfind("dava-save-" + std::to_string(getpid()) + "-", 0), 0u) << during[0];

  save(folder + "\\take.qfr");
  EXPECT_EQ(entries(folder), (std::vector<std::string>{during[0], "take.qfr"}));
  {
    std::lock_guard<std::mutex> hold(gate.lock);
    gate.release = true;
  }
  gate.changed.notify_all();
  slow.join();
  EXPECT_TRUE(slowSaved);
  EXPECT_EQ(entries(folder), (std::vector<std::string>{"slow.qfr", "take.qfr"}));
  std::ifstream in(folder + "/slow.qfr");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "aaa");
}

}  // namespace
