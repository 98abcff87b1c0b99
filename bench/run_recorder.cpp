/*
 * Sits between Google Benchmark and its usual display reporter: each batch of runs is filed by
 * benchmark name and then passed on unchanged, and the summary, printed once all have run, reads
 * medians back by the same name. runBenchmarks ties these steps together; a program with flags of
 * its own has to call takeFlag before it, since an argument left unrecognised ends the program
 * before a benchmark runs.
 */
#include "run_recorder.hpp"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <iostream>
#include <span>
#include <string_view>
#include <utility>

namespace rectmesh::bench {

namespace {

// The middle value (the mean of the middle two for an even count); values is not empty.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // For 4 values middle is 2, so the mean is of values[1] and values[2]; for 5 values the result
  // is values[2].
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

}  // namespace

RunRecorder::RunRecorder(std::unique_ptr<benchmark::BenchmarkReporter> displayReporter)
    : display(std::move(displayReporter)) {}

bool RunRecorder::ReportContext(const Context& context) { return display->ReportContext(context); }

void RunRecorder::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    // Aggregates of repetitions would count the same measurements twice.
    if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) {
      continue;
    }
    std::string name = run.run_name.function_name;
    if (!run.run_name.args.empty()) {
      name += "/" + run.run_name.args;
    }
    // An entry is only made together with its first time, so the medians below never meet an empty
    // list.
    Measurements& measurements = measured[name];
    // real_accumulated_time is the total over the run's iterations: 2 s over 4 iterations is kept
    // as 0.5.
    measurements.seconds.push_back(run.real_accumulated_time / static_cast<double>(run.iterations));
    for (const auto& [counterName, value] : run.counters) {
      measurements.counters[counterName].push_back(value.value);
    }
  }
  display->ReportRuns(runs);
}

void RunRecorder::Finalize() { display->Finalize(); }

std::optional<double> RunRecorder::seconds(const std::string& name) const {
  const auto found = measured.find(name);
  if (found == measured.end()) {
    return std::nullopt;
  }
  return median(found->second.seconds);
}

std::optional<double> RunRecorder::counter(const std::string& name,
                                           const std::string& counter) const {
  const auto found = measured.find(name);
  if (found == measured.end()) {
    return std::nullopt;
  }
  const auto values = found->second.counters.find(counter);
  if (values == found->second.counters.end()) {
    return std::nullopt;
  }
  return median(values->second);
}

bool takeFlag(int& argc, char** argv, std::string_view flag) {
  // argv[argc] is the null pointer, which moves down with the rest.
  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc) + 1);
  for (std::size_t k = 1; k < arguments.size() - 1; ++k) {
    if (std::string_view(arguments[k]) == flag) {
      // std::copy allows this overlap because the target starts before the source. {program,
      // --large, x, null} becomes {program, x, null} and argc goes from 3 to 2; only the first
      // match is dropped.
      std::copy(arguments.begin() + static_cast<std::ptrdiff_t>(k) + 1, arguments.end(),
                arguments.begin() + static_cast<std::ptrdiff_t>(k));
      --argc;
      return true;
    }
  }
  return false;
}

int runBenchmarks(int argc, char** argv, std::string_view program,
                  const SummaryPrinter& printSummary) {
  try {
    // Takes the library's own flags out of argv, so what is left after the program name is unknown
    // to it.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
      return 1;
    }
    RunRecorder recorder{
        std::unique_ptr<benchmark::BenchmarkReporter>(benchmark::CreateDefaultDisplayReporter())};
    benchmark::RunSpecifiedBenchmarks(&recorder);
    printSummary(recorder, std::cout);
    benchmark::Shutdown();
    return 0;
  } catch (const std::exception& error) {
    std::cerr << program << ": " << error.what() << std::endl;
    return 2;
  }
}

}  // namespace rectmesh::bench
