// The edits go straight through the Replay's list when a document holds jump inputs alone, and
// through the input cursors when it holds more: both ways must give the same inputs, the same
// summary and the same warnings. Each case is run on random replays with many ties (few frames,
// few x positions, NaN among them), once as they are and once with another writer's data on one
// input, which sends the same edit the other way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tools/replay_edits.h"

namespace {

ReplayDocument randomDocument(std::mt19937& random, bool positions, size_t count, const char* path) {
  ReplayDocument document;
  document.path = path;
  document.format = positions ? ReplayFormat::PositionReplay : ReplayFormat::FrameReplay;
  document.replay.frameInterval = 1.0f / 240;
  document.replay.speed = 1;
  document.replay.positionMode = positions;
  std::uniform_int_distribution<int> time(0, 12), coin(0, 1), rare(0, 15);
  for (size_t i = 0; i < count; ++i) {
    Input input = makeInput(positions ? 0 : time(random), coin(random) != 0, coin(random) != 0);
    if (positions) input.xPosition = rare(random) == 0 ? std::numeric_limits<float>::quiet_NaN() : time(random) * 0.5f;
    document.replay.inputs.push_back(input);
  }
  return document;
}

// The same document with another writer's data on one input: not jump inputs alone any more.
ReplayDocument withData(ReplayDocument document) {
  document.inputExtras.push_back({document.replay.inputs.size() / 2, "data"});
  return document;
}

struct Outcome {
  std::vector<Input> inputs;
  std::string summary, error;
  EditWarnings warnings;
};

void expectSame(const Outcome& direct, const Outcome& cursors) {
  EXPECT_EQ(direct.summary, cursors.summary);
  EXPECT_EQ(direct.error, cursors.error);
  EXPECT_EQ(direct.warnings, cursors.warnings);
  ASSERT_EQ(direct.inputs.size(), cursors.inputs.size());
  for (size_t i = 0; i < direct.inputs.size(); ++i) {
    SCOPED_TRACE("input " + std::to_string(i));
    const Input &a = direct.inputs[i], &b = cursors.inputs[i];
    EXPECT_EQ(a.frame, b.frame);
    EXPECT_EQ(bitsOfFloat(a.xPosition), bitsOfFloat(b.xPosition));
    EXPECT_EQ(a.pressed, b.pressed);
    EXPECT_EQ(a.playerFlag, b.playerFlag);
  }
}

using Edit = std::function<std::string(ReplayDocument& first, ReplayDocument& second, EditWarnings& warnings)>;

Outcome run(const Edit& edit, ReplayDocument first, ReplayDocument second) {
  Outcome outcome;
  try {
    outcome.summary = edit(first, second, outcome.warnings);
  } catch (const std::exception& error) {
    outcome.error = error.what();
  }
  outcome.inputs = first.replay.inputs;
  return outcome;
}

struct EditCase {
  const char* what;
  Edit edit;
};

TEST(EditPaths, JumpInputsAloneAreEditedAsThroughTheCursors) {
  const EditCase cases[] = {
      {"merge", [](ReplayDocument& a, ReplayDocument& b, EditWarnings& w) { return mergePlayers(a, b, false, w); }},
      {"splice", [](ReplayDocument& a, ReplayDocument& b,
                    EditWarnings& w) { return spliceReplays(a, b, a.replay.positionMode ? 3 : 6, false, w); }},
      {"cut",
       [](ReplayDocument& a, ReplayDocument&, EditWarnings& w) {
         return cutRange(a, a.replay.positionMode ? 2 : 4, a.replay.positionMode ? 4 : 8, w);
       }},
      {"shift everyone", [](ReplayDocument& a, ReplayDocument&, EditWarnings&) { return shiftInputs(a, 3, {}); }},
      {"shift everyone back", [](ReplayDocument& a, ReplayDocument&, EditWarnings&) { return shiftInputs(a, -2, {}); }},
      {"shift player 1", [](ReplayDocument& a, ReplayDocument&, EditWarnings&) { return shiftInputs(a, 2, true); }},
      {"retime", [](ReplayDocument& a, ReplayDocument&, EditWarnings& w) { return retimeReplay(a, 100, w); }},
      {"shift player 2 back",
       [](ReplayDocument& a, ReplayDocument&, EditWarnings&) { return shiftInputs(a, -3, false); }},
  };
  std::mt19937 random(20261225);
  for (const EditCase& c : cases)
    for (const bool positions : {false, true})
      for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(std::string(c.what) + (positions ? ", positions" : ", frames") + ", round " +
                     std::to_string(round));
        const size_t count = 1 + round % 9 * 3;
        ReplayDocument a = randomDocument(random, positions, count, "A.qfr");
        // Half of them in time order, which a cut edits in place.
        if (round % 2 == 0)
          std::stable_sort(a.replay.inputs.begin(), a.replay.inputs.end(), [&](const Input& x, const Input& y) {
            return positions ? x.xPosition < y.xPosition : x.frame < y.frame;
          });
        const ReplayDocument b = randomDocument(random, positions, count + round % 4, "B.qfr");
        // Data on the first document, and for two documents on either of them.
        const Outcome direct = run(c.edit, a, b);
        expectSame(direct, run(c.edit, withData(a), b));
        expectSame(direct, run(c.edit, a, withData(b)));
      }
}

}  // namespace
