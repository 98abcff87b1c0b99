#include "run_recorder.hpp"

#include <utility>

namespace rectmesh::bench {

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
    Totals& total = totals[name];
    ++total.runs;
    total.seconds += run.real_accumulated_time / static_cast<double>(run.iterations);
    for (const auto& [counterName, value] : run.counters) {
      total.counters[counterName] += value.value;
    }
  }
  display->ReportRuns(runs);
}

void RunRecorder::Finalize() { display->Finalize(); }

std::optional<double> RunRecorder::seconds(const std::string& name) const {
  const auto found = totals.find(name);
  if (found == totals.end()) {
    return std::nullopt;
  }
  return found->second.seconds / found->second.runs;
}

std::optional<double> RunRecorder::counter(const std::string& name,
                                           const std::string& counter) const {
  const auto found = totals.find(name);
  if (found == totals.end()) {
    return std::nullopt;
  }
  const auto value = found->second.counters.find(counter);
  if (value == found->second.counters.end()) {
    return std::nullopt;
  }
  return value->second / found->second.runs;
}

}  // namespace rectmesh::bench
