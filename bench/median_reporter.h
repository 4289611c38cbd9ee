#pragma once
// How every benchmark program runs and reports, the same way for all:
//   - runInterleaved runs the program's benchmarks with repetitions, the repetitions of all of
//     them interleaved in random order (A B B A ...), so that a change in the machine's load
//     falls on both sides of a comparison, and keeps the median of each;
//   - reportFigure (report_figure.h) prints each figure the program states a goal for, with that
//     goal and whether it is met.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/figure_report.h"

// A console reporter that also keeps, for every benchmark (by function name, then "/" and the
// arguments when it has any), the median of its repetitions: the real time per iteration, in
// nanoseconds, and each user counter.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  MedianReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
      const std::string name =
          run.run_name.args.empty() ? run.run_name.function_name : run.run_name.function_name + "/" + run.run_name.args;
      nanoseconds[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
      for (const auto& [counter, value] : run.counters) counters[name][counter] = value.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> nanoseconds;                      // median real time per iteration
  std::map<std::string, std::map<std::string, double>> counters;  // median of each user counter
};

// Runs every benchmark of the program (command-line flags still apply and win) with
// `repetitions` interleaved repetitions, reporting only the aggregates.
inline void runInterleaved(int argc, char** argv, MedianReporter& reporter, int repetitions = 7) {
  std::string repeat = "--benchmark_repetitions=" + std::to_string(repetitions);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  std::vector<char*> arguments{argv[0], interleave.data(), repeat.data(), aggregates.data()};
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  int count = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  benchmark::Initialize(&count, arguments.data());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}

// The median time of `name` in nanoseconds, NaN when it did not run.
inline double medianNanoseconds(const MedianReporter& reporter, const std::string& name) {
  const auto found = reporter.nanoseconds.find(name);
  return found == reporter.nanoseconds.end() ? std::nan("") : found->second;
}

// The median of `name`'s user counter `counter`, NaN when it did not run.
inline double medianCounter(const MedianReporter& reporter, const std::string& name, const std::string& counter) {
  const auto found = reporter.counters.find(name);
  if (found == reporter.counters.end()) return std::nan("");
  const auto value = found->second.find(counter);
  return value == found->second.end() ? std::nan("") : value->second;
}
