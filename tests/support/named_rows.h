#pragma once
// Table tests whose rows each need a fresh fixture: the rows become the parameters of a
// parameterised test, so that the framework sets up and tears down the fixture around every row
// and reports each as a test of its own, named after the row's `what`:
//
//   const Row pressRows[] = {{"a press is recorded", ...}, ...};
//   using PressByMode = RowsOn<FakeGameTest, Row>;
//   TEST_P(PressByMode, Row) { const Row& row = GetParam(); ... }
//   INSTANTIATE_TEST_SUITE_P(Recording, PressByMode, testing::ValuesIn(pressRows), RowName());
//
// gives Recording/PressByMode.Row/a_press_is_recorded.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

// A row's description as a test name: its letters and digits, each other run of characters one
// underscore ("playback: a press is swallowed" gives "playback_a_press_is_swallowed").
inline std::string rowTestName(const std::string& what) {
  std::string name;
  bool gap = false;
  for (const char c : what) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      if (gap && !name.empty()) name += '_';
      name += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return name;
}

// The fixture of a table test: `Fixture`, set up afresh for each row of type `Row`.
template <class Fixture, class Row>
class RowsOn : public Fixture, public testing::WithParamInterface<Row> {};

// Names the instances of a parameterised test after their rows' `what`.
struct RowName {
  template <class Row>
  std::string operator()(const testing::TestParamInfo<Row>& info) const {
    return rowTestName(info.param.what);
  }
};

namespace {

// Shows a row in the framework's messages by its `what` rather than as its bytes. In the unnamed
// namespace, which is the one of the test file's rows too, so that the framework's call finds it
// beside them; being constrained, it is preferred over the framework's own printer of any value.
template <class Row>
requires requires(const Row& row, std::ostream& out) { out << row.what; }
void PrintTo(const Row& row, std::ostream* out) { *out << '"' << row.what << '"'; }

}  // namespace
