#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rectmesh::bench {

/// What a program run as a child of its own left behind.
struct ChildRun {
  double peakMebibytes = 0;
  double seconds = 0;
  std::string output;  // what the program wrote before the peak
};

/// words run as a grandchild, under peakProgram (tests/support/peak_memory.cpp), which reports
/// its peak resident memory: a child's ru_maxrss would count this process too. Nothing if it
/// failed.
std::optional<ChildRun> runUnderPeakMemory(const std::string& peakProgram,
                                           std::vector<std::string> words);

/// Runs words under peakProgram once per iteration, the benchmark's time being the child's,
/// start to end, and afterEach (when given) after each run, outside that time; sets the counters
/// peak_MiB and, when the child printed a number, bytes.
void recordChild(benchmark::State& state, const std::string& peakProgram,
                 const std::vector<std::string>& words,
                 const std::function<void()>& afterEach = {});

}  // namespace rectmesh::bench
