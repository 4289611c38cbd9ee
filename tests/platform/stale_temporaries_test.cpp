// The temporary file names of the two patterns and the one rule by which a later replace takes a
// file for a leftover: an ended process's file, or one of this process's id that none of its
// replaces is writing.
#include "platform/stale_temporaries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds names for both patterns and parses them back. The ids run from 1, as 0 is refused, to
// 4294967295, the largest a uint32_t holds.
TEST(StaleTemporaries, NamesReadBackAsTheirProcessAndAttempt) {
  const TemporaryPattern save = saveTemporaryPattern(), output = outputTemporaryPattern("take.wav", ".part");
  for (const uint32_t processId : {1u, 4100u, 4294967295u}) {
    // The last attempt tried is one below the bound, since attempts count from 0.
    for (const int attempt : {0, 7, temporaryAttempts - 1}) {
      const std::string name = temporaryName(save, processId, attempt);
      SCOPED_TRACE(name);
      const auto read = temporaryOwner(save, name);
      ASSERT_TRUE(read.has_value());
      EXPECT_EQ(read->processId, processId);
      EXPECT_EQ(read->attempt, attempt);
    }
    // An output's name carries the process id but no attempt, so one attempt is enough here and
    // only the id is compared.
    const std::string name = temporaryName(output, processId, 0);
    SCOPED_TRACE(name);
    const auto read = temporaryOwner(output, name);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->processId, processId);
  }
  EXPECT_EQ(temporaryName(save, 4100, 3), "dava-save-4100-3.tmp");
  // Attempt 3 leaves no trace in the name.
  EXPECT_EQ(temporaryName(output, 4100, 3), "take.wav.4100.part");
  EXPECT_EQ(temporaryName(outputTemporaryPattern("ラン é.png", ".svg"), 12, 0), "ラン é.png.12.svg");
}

// Shared by the callback and checkRows, which must clear it before each row or the ids of earlier
// rows would pile up.
std::vector<uint32_t> asked;  // the ids the rule asked about
// Stands in for the system's process query, so that no real process is needed: 4100 counts as
// running, 4101 as ended.
bool runningIfEven(uint32_t processId) {
  asked.push_back(processId);
  return processId % 2 == 0;
}

struct Row {
  const char* what;
  std::string name;
  bool leftBehind;
  // Empty means the rule must decide from the name and the names in flight alone, without asking
  // about a process.
  std::vector<uint32_t> asked;  // the ids whose state it takes
};

void checkRows(const TemporaryPattern& pattern, const std::vector<Row>& rows) {
  // Even, so runningIfEven would call it running. A row of this id that expects true therefore
  // passes only if the rule goes by the names in flight.
  constexpr uint32_t self = 1000;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    asked.clear();
    EXPECT_EQ(isLeftBehind(pattern, row.name, self, runningIfEven), row.leftBehind);
    EXPECT_EQ(asked, row.asked);
  }
}

TEST(StaleTemporaries, ASavesLeftoverIsAnEndedProcesssOrOneOfThisIdThatNoSaveIsWriting) {
  // Must be set before the rows are checked: it is all that tells attempt 2 of id 1000, which is
  // kept, from attempt 3, which is a leftover.
  temporariesInFlight.names = {"dava-save-1000-2.tmp"};
  // The id beyond 32 bits is 2^32 + 1. Cut down to 32 bits it would become 1, which is odd and so
  // ended, and the file would wrongly count as a leftover.
  checkRows(saveTemporaryPattern(), {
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
                                    });
  // Landing takes the name out of the shared set, so the same file that was kept above now counts
  // as a leftover.
  temporaryLanded("dava-save-1000-2.tmp");
  EXPECT_TRUE(temporariesInFlight.names.empty());
  EXPECT_TRUE(isLeftBehind(saveTemporaryPattern(), "dava-save-1000-2.tmp", 1000, runningIfEven))
      << "once its save has landed";
}

// An output's temporary files are of its own name, in any case, as Windows matches names.
TEST(StaleTemporaries, AnOutputsLeftoverIsOfItsNameInAnyCaseAndOfAnEndedProcess) {
  temporariesInFlight.names = {"out.wav.1000.part"};
  // The rows in small letters and in capitals use different odd ids, 11 and 13, so the ids asked
  // about show that each name was parsed itself.
  checkRows(outputTemporaryPattern("out.wav", ".part"),
            {
                {"an ended process's", "out.wav.11.part", true, {11}},
                {"an ended process's, in capitals", "OUT.WAV.13.PART", true, {13}},
                {"a running process's", "out.wav.40.part", false, {40}},
                {"this id's, being written", "out.wav.1000.part", false, {}},
                {"another output's", "other.wav.11.part", false, {}},
                {"a longer name's", "xout.wav.11.part", false, {}},
                {"not a number", "out.wav.x11.part", false, {}},
                {"another suffix", "out.wav.11.partial", false, {}},
                {"no suffix", "out.wav.11", false, {}},
                {"an attempt after the id", "out.wav.11-0.part", false, {}},
                {"a leading zero", "out.wav.011.part", false, {}},
            });
  // Also leaves the shared set empty for whatever test runs next.
  temporaryLanded("out.wav.1000.part");
  EXPECT_TRUE(temporariesInFlight.names.empty());
  EXPECT_TRUE(isLeftBehind(outputTemporaryPattern("out.wav", ".part"), "out.wav.1000.part", 1000, runningIfEven))
      << "one of this id that no replace is writing: an earlier process of this id left it";
}

}  // namespace
