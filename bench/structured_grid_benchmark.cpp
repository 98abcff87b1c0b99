// Cost of StructuredGrid's blocks against a plain loop filling the same array: the corners of
// 4096 elements and the positions of 4096 nodes, taken in turn from all over a 1000 × 1000 grid
// (so that blocks start mid-row and cross rows). Ends with a summary of the ratios.

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <iomanip>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <rectmesh/elements/point.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/global_number.hpp>
#include <rectmesh/mesh/numbering_rule.hpp>
#include <rectmesh/mesh/structured_grid.hpp>
#include "run_recorder.hpp"

namespace {

using rectmesh::AxisLines;
using rectmesh::GlobalNodeArray;
using rectmesh::GlobalNumber;
using rectmesh::NumberingRule;
using rectmesh::Point;
using rectmesh::StructuredGrid;

constexpr std::int64_t side = 1000;
constexpr std::size_t blockLength = 4096;

// The first number of the next block, stepping by a stride that is no multiple of the row.
struct BlockStarts {
  std::int64_t total = 0;
  std::int64_t next = 0;
  GlobalNumber operator()() {
    const GlobalNumber first = next + 1;
    next = (next + std::int64_t{7919} * 13) % (total - static_cast<std::int64_t>(blockLength));
    return first;
  }
};

void perBlock(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(blockLength));
  state.counters["s_per_item"] = benchmark::Counter(
      static_cast<double>(blockLength),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

NumberingRule ruleOf(const benchmark::State& state) {
  return state.range(0) == 0 ? NumberingRule::Rows : NumberingRule::Columns;
}

StructuredGrid gridOf(NumberingRule rule, bool graded) {
  return graded ? StructuredGrid(rule, AxisLines::graded(side, 0.0, 1.0, 1.001),
                                 AxisLines::graded(side, 0.0, 2.0, 0.999))
                : StructuredGrid(rule, AxisLines::uniform(side, 0.0, 1.0),
                                 AxisLines::uniform(side, 0.0, 2.0));
}

// The corners written straight from the numbering, row by row from the block's first element:
// what no block can beat.
void elementNodesPlainLoop(benchmark::State& state) {
  const bool byRows = ruleOf(state) == NumberingRule::Rows;
  const std::int64_t across = byRows ? 1 : side + 1;
  const std::int64_t up = byRows ? side + 1 : 1;
  std::vector<GlobalNodeArray> block(blockLength);
  BlockStarts starts{side * side};
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    const GlobalNumber first = starts();
    std::int64_t row = (first - 1) / side;
    std::int64_t column = (first - 1) % side;
    for (GlobalNodeArray& corners : block) {
      const std::int64_t lowerLeft = 1 + column * across + row * up;
      corners = {lowerLeft, lowerLeft + across, lowerLeft + across + up, lowerLeft + up};
      if (++column == side) {
        column = 0;
        ++row;
      }
    }
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  perBlock(state);
}
BENCHMARK(elementNodesPlainLoop)->Arg(0)->Arg(1);

void elementNodes(benchmark::State& state) {
  const StructuredGrid grid = gridOf(ruleOf(state), false);
  std::vector<GlobalNodeArray> block(blockLength);
  BlockStarts starts{grid.elementCount()};
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    grid.elementNodes(starts(), block);
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  perBlock(state);
}
BENCHMARK(elementNodes)->Arg(0)->Arg(1);

// Positions copied from lines held in memory, as a materialized geometry holds them.
void nodePositionsPlainLoop(benchmark::State& state) {
  const bool byRows = ruleOf(state) == NumberingRule::Rows;
  const StructuredGrid grid = gridOf(ruleOf(state), false);
  std::vector<double> xs(side + 1);
  std::vector<double> ys(side + 1);
  grid.xLines().fill(0, xs);
  grid.yLines().fill(0, ys);
  std::vector<Point> block(blockLength);
  BlockStarts starts{grid.nodeCount()};
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    const GlobalNumber first = starts();
    auto slow = static_cast<std::size_t>((first - 1) / (side + 1));
    auto fast = static_cast<std::size_t>((first - 1) % (side + 1));
    for (Point& point : block) {
      point = byRows ? Point{xs[fast], ys[slow]} : Point{xs[slow], ys[fast]};
      if (++fast == side + 1) {
        fast = 0;
        ++slow;
      }
    }
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  perBlock(state);
}
BENCHMARK(nodePositionsPlainLoop)->Arg(0)->Arg(1);

void nodePositions(benchmark::State& state, bool graded) {
  const StructuredGrid grid = gridOf(ruleOf(state), graded);
  std::vector<Point> block(blockLength);
  BlockStarts starts{grid.nodeCount()};
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    grid.nodePositions(starts(), block);
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  perBlock(state);
}

void nodePositionsUniform(benchmark::State& state) { nodePositions(state, false); }
BENCHMARK(nodePositionsUniform)->Arg(0)->Arg(1);

void nodePositionsGraded(benchmark::State& state) { nodePositions(state, true); }
BENCHMARK(nodePositionsGraded)->Arg(0)->Arg(1);

void printSummary(const rectmesh::bench::RunRecorder& runs, std::ostream& out) {
  const auto cost = [&runs](const std::string& name) { return runs.seconds(name); };
  out << "\nsummary (blocks of " << blockLength << " from a " << side << " x " << side
      << " grid, time against a plain loop filling the same array)\n"
      << std::fixed << std::setprecision(2);
  struct Ratio {
    const char* name;
    const char* floor;
  };
  for (const Ratio ratio : {Ratio{"elementNodes", "elementNodesPlainLoop"},
                            Ratio{"nodePositionsUniform", "nodePositionsPlainLoop"},
                            Ratio{"nodePositionsGraded", "nodePositionsPlainLoop"}}) {
    for (const char* rule : {"0", "1"}) {
      const std::optional<double> measured = cost(std::string(ratio.name) + "/" + rule);
      const std::optional<double> floor = cost(std::string(ratio.floor) + "/" + rule);
      if (!measured || !floor) {
        continue;
      }
      out << "  " << std::left << std::setw(22) << ratio.name << std::right << " "
          << (rule[0] == '0' ? "rows   " : "columns") << "  " << *measured / *floor << '\n';
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return rectmesh::bench::runBenchmarks(argc, argv, "rectmesh_structured_grid_benchmark",
                                        printSummary);
}
