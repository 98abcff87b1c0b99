/*
 * Turns block benchmarks' iteration counts and recorded times into a time per item, and into a
 * line for each benchmark measured against its floor.
 */
#include "block_floor.hpp"

#include <iomanip>
#include <optional>
#include <string>

namespace rectmesh::bench {

void perBlock(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(blockLength));
  // The rate is blockLength times the iterations over the time, and kInvert turns it over: 1000
  // iterations in 4.096 ms are 4096000 items, so 1e-9 s each.
  state.counters["s_per_item"] = benchmark::Counter(
      static_cast<double>(blockLength),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void printRatios(const RunRecorder& runs, std::ostream& out, std::span<const Ratio> ratios,
                 const std::array<const char*, 2>& arguments) {
  out << std::fixed << std::setprecision(2);
  for (const Ratio& ratio : ratios) {
    for (std::size_t argument = 0; argument < arguments.size(); ++argument) {
      const char* const suffix = argument == 0 ? "/0" : "/1";
      const std::optional<double> measured = runs.seconds(std::string(ratio.name) + suffix);
      const std::optional<double> floor = runs.seconds(std::string(ratio.floor) + suffix);
      if (!measured || !floor) {
        // Without both times there is no quotient.
        continue;
      }
      out << "  " << std::left << std::setw(22) << ratio.name << std::right << " "
          << arguments.at(argument) << "  " << *measured / *floor << '\n';
    }
  }
}

}  // namespace rectmesh::bench
