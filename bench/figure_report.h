#pragma once
// How every benchmark program prints a figure it states a goal for: the figure, its goal and
// whether it is met. Apart from Google Benchmark, so that the Windows benchmark programs, which
// time themselves, print theirs the same way.
#include <cmath>
#include <cstdio>

enum class Goal { AtMost, AtLeast };

// Prints "figure: value unit (goal: at most|at least goal unit): met|NOT met" and returns
// whether the goal is met. A figure that could not be measured (NaN, say a benchmark that was
// skipped or filtered out) is printed as such and counts as not met.
inline bool reportFigure(const char* figure, double value, const char* unit, Goal kind, double goal) {
  const char* relation = kind == Goal::AtMost ? "at most" : "at least";
  if (std::isnan(value)) {
    std::printf("%s: not measured (goal: %s %g%s)\n", figure, relation, goal, unit);
    return false;
  }
  const bool met = kind == Goal::AtMost ? value <= goal : value >= goal;
  std::printf(std::fabs(value) < 1000 ? "%s: %.3g%s (goal: %s %g%s): %s\n" : "%s: %.0f%s (goal: %s %g%s): %s\n", figure,
              value, unit, relation, goal, unit, met ? "met" : "NOT met");
  return met;
}
