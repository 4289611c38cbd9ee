// The save's temporary file names and the rule by which a later save takes one for a leftover:
// an ended process's file, or one of this process's id that none of its saves is writing.
#include "platform/save_temporaries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SaveTemporaries, NamesReadBackAsTheirProcessAndAttempt) {
  for (const uint32_t processId : {1u, 4100u, 4294967295u})
    for (const int attempt : {0, 7, saveTemporaryAttempts - 1}) {
      const std::string name = saveTemporaryName(processId, attempt);
      SCOPED_TRACE(name);
      const auto read = saveTemporaryOf(name);
      ASSERT_TRUE(read.has_value());
      EXPECT_EQ(read->processId, processId);
      EXPECT_EQ(read->attempt, attempt);
    }
  EXPECT_EQ(saveTemporaryName(4100, 3), "dava-save-4100-3.tmp");
}

std::vector<uint32_t> asked;  // the ids the rule asked about
ProcessState endedIfOdd(uint32_t processId) {
  asked.push_back(processId);
  return processId % 2 ? ProcessState::Ended : ProcessState::Running;
}

TEST(SaveTemporaries, ALeftoverIsAnEndedProcesssOrOneOfThisIdThatNoSaveIsWriting) {
  constexpr uint32_t self = 1000;
  struct Row {
    const char* what;
    std::string name;
    bool leftBehind;
    std::vector<uint32_t> asked;  // the ids whose state it takes
  } rows[] = {
      {"an ended process's", "dava-save-4101-0.tmp", true, {4101}},
      {"a running process's", "dava-save-4100-0.tmp", false, {4100}},
      {"this id's, written by one of its saves", "dava-save-1000-2.tmp", false, {}},
      {"this id's, written by none of its saves", "dava-save-1000-3.tmp", true, {}},
      {"another pattern", "dava-save-4101-0.tmp.part", false, {}},
      {"an attempt a save never makes", "dava-save-4101-100.tmp", false, {}},
      {"a leading zero", "dava-save-04101-0.tmp", false, {}},
      {"process 0", "dava-save-0-0.tmp", false, {}},
      {"an id beyond 32 bits", "dava-save-4294967297-0.tmp", false, {}},
      {"no attempt", "dava-save-4101.tmp", false, {}},
      {"capitals", "DAVA-SAVE-4101-0.TMP", false, {}},
  };
  savesInFlight.attempts = {2};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    asked.clear();
    EXPECT_EQ(isLeftBehind(row.name, self, endedIfOdd), row.leftBehind);
    EXPECT_EQ(asked, row.asked);
  }
  saveLanded(2);
  EXPECT_TRUE(savesInFlight.attempts.empty());
  EXPECT_TRUE(isLeftBehind("dava-save-1000-2.tmp", self, endedIfOdd)) << "once its save has landed";
}

}  // namespace
