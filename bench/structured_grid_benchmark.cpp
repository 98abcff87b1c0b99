// Cost of StructuredGrid's blocks against a plain loop filling the same array: the corners of
// 4096 elements and the positions of 4096 nodes, taken in turn from all over a 1000 × 1000 grid
// (so that blocks start mid-row and cross rows). Ends with a summary of the ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <vector>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/elements/point.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/numerator.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>
#include "block_floor.hpp"
#include "run_recorder.hpp"

namespace {

using rectmesh::AxisLines;
using rectmesh::AxisOrder;
using rectmesh::GlobalNodeArray;
using rectmesh::GlobalNumber;
using rectmesh::NodesPerElement;
using rectmesh::Point3;
using rectmesh::StructuredGrid;

using rectmesh::bench::blockLength;
using rectmesh::bench::timeBlocks;

// Cells along each axis; a row of nodes has one more, 1001. The plain loops work from this
// constant and the others from a StructuredGrid that gridOf builds with it, so the two members of
// a pair cover the same items. printSummary relates their times by benchmark name.
constexpr std::int64_t side = 1000;

AxisOrder ruleOf(const benchmark::State& state) {
  return state.range(0) == 0 ? AxisOrder::Rows : AxisOrder::Columns;
}

// Grading changes the lines' positions but not their number, so the graded and the uniform runs
// share one plain loop as their baseline.
StructuredGrid gridOf(AxisOrder rule, bool graded) {
  return graded ? StructuredGrid(rule, AxisLines::graded(side, 0.0, 1.0, 1.001),
                                 AxisLines::graded(side, 0.0, 2.0, 0.999))
                : StructuredGrid(rule, AxisLines::uniform(side, 0.0, 1.0),
                                 AxisLines::uniform(side, 0.0, 2.0));
}

// The corners written straight from the numbering, row by row from the block's first element:
// what no block can beat.
void elementNodesPlainLoop(benchmark::State& state) {
  const bool byRows = ruleOf(state) == AxisOrder::Rows;
  // The node strides along x and y: 1 and 1001 by rows, 1001 and 1 by columns.
  const std::int64_t across = byRows ? 1 : side + 1;
  const std::int64_t up = byRows ? side + 1 : 1;
  timeBlocks<GlobalNumber>(
      state, side * side,
      [&](std::int64_t first, std::span<GlobalNumber> block) {
        // Elements run along x first under both rules; only the numbers of their nodes change. The
        // start may lie inside a row, so row and column are carried by hand.
        std::int64_t row = first / side;
        std::int64_t column = first % side;
        for (std::size_t at = 0; at < block.size(); at += NodesPerElement) {
          // Element index 1000, the first of the second row, gives lowerLeft = 1002 and the
          // corners 1002, 1003, 2004, 2003 by rows, but 2, 1003, 1004, 3 by columns.
          const std::int64_t lowerLeft = 1 + column * across + row * up;
          const GlobalNodeArray corners{lowerLeft, lowerLeft + across, lowerLeft + across + up,
                                        lowerLeft + up};
          // Needs four free entries from at, so the block's size has to be a multiple of
          // NodesPerElement, which is why that is handed to timeBlocks as well.
          std::copy(corners.begin(), corners.end(), block.subspan(at, NodesPerElement).begin());
          if (++column == side) {
            column = 0;
            ++row;
          }
        }
      },
      NodesPerElement);
}
BENCHMARK(elementNodesPlainLoop)->Arg(0)->Arg(1);

void elementNodes(benchmark::State& state) {
  const StructuredGrid grid = gridOf(ruleOf(state), false);
  timeBlocks<GlobalNumber>(
      state, grid.elementCount(),
      [&](std::int64_t first, std::span<GlobalNumber> block) {
        // The callable's first counts from 0, the grid's element numbers from 1.
        grid.elementNodes(first + 1, block);
      },
      NodesPerElement);
}
BENCHMARK(elementNodes)->Arg(0)->Arg(1);

// Positions copied from lines held in memory, as a materialized geometry holds them.
void nodePositionsPlainLoop(benchmark::State& state) {
  const bool byRows = ruleOf(state) == AxisOrder::Rows;
  const StructuredGrid grid = gridOf(ruleOf(state), false);
  // One entry for each line, including the last: the indices below run up to 1000.
  std::vector<double> xs(side + 1);
  std::vector<double> ys(side + 1);
  grid.lines(0).fill(0, xs);
  grid.lines(1).fill(0, ys);
  timeBlocks<Point3>(state, grid.nodeCount(), [&](std::int64_t first, std::span<Point3> block) {
    // Nodes follow their own numbering, so the split is by 1001 and the meaning of slow depends on
    // the rule. Index 1001 gives slow = 1, fast = 0: the point (xs[0], ys[1]) by rows and (xs[1],
    // ys[0]) by columns.
    auto slow = static_cast<std::size_t>(first / (side + 1));
    auto fast = static_cast<std::size_t>(first % (side + 1));
    for (Point3& point : block) {
      point = byRows ? Point3{xs[fast], ys[slow], 0.0} : Point3{xs[slow], ys[fast], 0.0};
      if (++fast == side + 1) {
        fast = 0;
        // slow is not wrapped, so the block must not run past the last node.
        ++slow;
      }
    }
  });
}
BENCHMARK(nodePositionsPlainLoop)->Arg(0)->Arg(1);

void nodePositions(benchmark::State& state, bool graded) {
  const StructuredGrid grid = gridOf(ruleOf(state), graded);
  timeBlocks<Point3>(state, grid.nodeCount(), [&](std::int64_t first, std::span<Point3> block) {
    grid.nodePositions(first + 1, block);
  });
}

// BENCHMARK registers a function of the state alone, so the choice of lines is fixed in a wrapper.
void nodePositionsUniform(benchmark::State& state) { nodePositions(state, false); }
BENCHMARK(nodePositionsUniform)->Arg(0)->Arg(1);

void nodePositionsGraded(benchmark::State& state) { nodePositions(state, true); }
BENCHMARK(nodePositionsGraded)->Arg(0)->Arg(1);

void printSummary(const rectmesh::bench::RunRecorder& runs, std::ostream& out) {
  out << "\nsummary (blocks of " << blockLength << " from a " << side << " x " << side
      << " grid, time against a plain loop filling the same array)\n";
  // These strings have to equal the registered function names. The graded and uniform runs are
  // both set against the uniform loop, whose copying does the same work whatever the values are.
  constexpr std::array<rectmesh::bench::Ratio, 3> ratios{
      {{"elementNodes", "elementNodesPlainLoop"},
       {"nodePositionsUniform", "nodePositionsPlainLoop"},
       {"nodePositionsGraded", "nodePositionsPlainLoop"}}};
  // The labels stand for arguments 0 and 1 in that order; the first is padded to the width of the
  // second.
  rectmesh::bench::printRatios(runs, out, ratios, {"rows   ", "columns"});
}

}  // namespace

int main(int argc, char** argv) {
  return rectmesh::bench::runBenchmarks(argc, argv, "rectmesh_structured_grid_benchmark",
                                        printSummary);
}
