#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace rectmesh::bench {

/// Hands every run to the display reporter and keeps each benchmark's times and counters, so that
/// figures across benchmarks can be worked out once all have run. Of repeated runs
/// (--benchmark_repetitions) the median counts, which a busy machine's stray slow run leaves be.
class RunRecorder : public benchmark::BenchmarkReporter {
 public:
  explicit RunRecorder(std::unique_ptr<benchmark::BenchmarkReporter> displayReporter);

  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

  /// Median real seconds per iteration of the benchmark name ("generate/1000"), if it ran.
  [[nodiscard]] std::optional<double> seconds(const std::string& name) const;

  /// Median value of counter in the benchmark name, if it ran and set it.
  [[nodiscard]] std::optional<double> counter(const std::string& name,
                                              const std::string& counter) const;

 private:
  struct Measurements {
    std::vector<double> seconds;
    std::map<std::string, std::vector<double>> counters;
  };

  std::unique_ptr<benchmark::BenchmarkReporter> display;
  std::map<std::string, Measurements> measured;
};

/// Whether the command line holds flag (such as "--large"), which it then drops, so that Google
/// Benchmark does not refuse a flag of the program's own.
bool takeFlag(int& argc, char** argv, std::string_view flag);

/// Writes a summary of the recorded runs, such as the README's table.
using SummaryPrinter = std::function<void(const RunRecorder& runs, std::ostream& out)>;

/// The main of every benchmark program: runs the benchmarks the command line selects, shows
/// them, then prints the summary on standard output. Returns the exit status: 1 for arguments
/// Google Benchmark does not know, 2 (with a message naming program) when a benchmark throws.
int runBenchmarks(int argc, char** argv, std::string_view program,
                  const SummaryPrinter& printSummary);

}  // namespace rectmesh::bench
