// A step that meets a file held by another process is tried again after growing pauses, a
// bounded number of times; any other failure is reported at once.
#include "platform/held_file_retry.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace {

TEST(HeldFileRetry, TriesAgainOnlyWhileTheFileIsHeldAndNoMoreThanTheBound) {
  struct Row {
    const char* what;
    std::vector<bool> failures;  // each failed attempt in turn: true while the file is held
    bool succeeds;               // the attempt after them succeeds
    bool result;
    std::vector<unsigned> pauses;
  } rows[] = {
      {"at once", {}, true, true, {}},
      {"after three holds", {true, true, true}, true, true, {1, 1, 2}},
      {"another failure", {false}, false, false, {}},
      {"another failure after two holds", {true, true, false}, false, false, {1, 1}},
      {"held throughout", std::vector<bool>(30, true), false, false,
       std::vector<unsigned>(std::begin(heldFilePauses), std::end(heldFilePauses))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    size_t attempts = 0;
    std::vector<unsigned> pauses;
    const bool result = retryWhileHeld([&] { return attempts++ >= row.failures.size() && row.succeeds; },
                                       [&] { return attempts - 1 < row.failures.size() && row.failures[attempts - 1]; },
                                       [&](unsigned milliseconds) { pauses.push_back(milliseconds); });
    EXPECT_EQ(result, row.result);
    EXPECT_EQ(pauses, row.pauses);
  }
}

}  // namespace
