// Cost of StructuredBox's blocks against a plain loop filling the same array: the corners of
// 4096 elements, the positions of 4096 nodes and 4096 quadrilaterals of a face, taken in turn
// from all over a 100 × 100 × 100 box (so that blocks start mid-row and cross rows and layers),
// numbered xyz and zyx. Ends with a summary of the ratios.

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
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>
#include "block_floor.hpp"
#include "run_recorder.hpp"

namespace {

using rectmesh::AxisLines;
using rectmesh::AxisOrder;
using rectmesh::GlobalHexNodeArray;
using rectmesh::GlobalNumber;
using rectmesh::HexNodesPerElement;
using rectmesh::Point3;
using rectmesh::Side;
using rectmesh::SideFace;
using rectmesh::StructuredBox;

// Cells along each axis, shared by the boxes and the plain loops. The two members of a pair hand
// timeBlocks the same item count and a callable that fills a block from a zero-based first item,
// so their times compare like with like. The plain loops compute with this constant where the
// others ask the box, so boxOf has to build all its axes with it.
constexpr std::int64_t side = 100;
// One more than the cells, 101: a node index is split by this number, an element index by side.
// Mixing the two would misplace the rows after the first.
constexpr std::int64_t nodesAlong = side + 1;

using rectmesh::bench::blockLength;
using rectmesh::bench::timeBlocks;
// Argument 0 numbers the nodes xyz, 1 zyx.
AxisOrder orderOf(const benchmark::State& state) {
  return state.range(0) == 0 ? AxisOrder::Xyz : AxisOrder::Zyx;
}

// The node strides along x, y and z.
std::array<std::int64_t, 3> stridesOf(AxisOrder order) {
  // Gives {1, 101, 10201} for xyz and {10201, 101, 1} for zyx. The stride along y is the same in
  // both, since y is the middle axis either way.
  return order == AxisOrder::Xyz
             ? std::array<std::int64_t, 3>{1, nodesAlong, nodesAlong * nodesAlong}
             : std::array<std::int64_t, 3>{nodesAlong * nodesAlong, nodesAlong, 1};
}

// Graded and uniform boxes have the same cell counts, hence the same node count, which lets one
// plain loop be the baseline of both.
StructuredBox boxOf(AxisOrder order, bool graded) {
  return graded ? StructuredBox(order, AxisLines::graded(side, 0.0, 1.0, 1.001),
                                AxisLines::graded(side, 0.0, 2.0, 0.999),
                                AxisLines::graded(side, 0.0, 3.0, 1.002))
                : StructuredBox(order, AxisLines::uniform(side, 0.0, 1.0),
                                AxisLines::uniform(side, 0.0, 2.0),
                                AxisLines::uniform(side, 0.0, 3.0));
}

// The corners written straight from the strides, x fastest from the block's first element: what
// no block can beat.
void elementNodesPlainLoop(benchmark::State& state) {
  // Plain variables: clang 14's lambdas do not capture structured bindings.
  const std::array<std::int64_t, 3> strides = stridesOf(orderOf(state));
  const std::int64_t sx = strides[0];
  const std::int64_t sy = strides[1];
  const std::int64_t sz = strides[2];
  timeBlocks<GlobalNumber>(
      state, side * side * side,
      [&](std::int64_t first, std::span<GlobalNumber> block) {
        // Splits the zero-based element index with x fastest, whichever way the nodes are
        // numbered: element index 4096 gives x = 96, y = 40, z = 0. A block may start inside a
        // row, so the counters are carried by hand instead of by nested loops.
        std::int64_t x = first % side;
        std::int64_t y = first / side % side;
        std::int64_t z = first / side / side;
        // Each element takes eight entries, so the block's size has to be a multiple of
        // HexNodesPerElement, or the last subspan would reach past its end.
        for (std::size_t at = 0; at < block.size(); at += HexNodesPerElement) {
          // Node numbers count from 1. The first element's corners are 1, 2, 103, 102, 10202,
          // 10203, 10304, 10303 in xyz and 1, 10202, 10303, 102, 2, 10203, 10304, 103 in zyx.
          const std::int64_t low = 1 + x * sx + y * sy + z * sz;
          const GlobalHexNodeArray corners{
              low,      low + sx,      low + sx + sy,      low + sy,
              low + sz, low + sx + sz, low + sx + sy + sz, low + sy + sz};
          std::copy(corners.begin(), corners.end(), block.subspan(at, HexNodesPerElement).begin());
          if (++x == side) {
            x = 0;
            if (++y == side) {
              y = 0;
              // z has no wrap of its own: the loop relies on the block ending no later than the
              // last element.
              ++z;
            }
          }
        }
      },
      HexNodesPerElement);
}
BENCHMARK(elementNodesPlainLoop)->Arg(0)->Arg(1);

void elementNodes(benchmark::State& state) {
  const StructuredBox box = boxOf(orderOf(state), false);
  timeBlocks<GlobalNumber>(
      state, box.elementCount(),
      [&](std::int64_t first, std::span<GlobalNumber> block) {
        // first counts from 0, the element numbers from 1.
        box.elementNodes(first + 1, block);
      },
      HexNodesPerElement);
}
BENCHMARK(elementNodes)->Arg(0)->Arg(1);

// Positions copied from lines held in memory, the fastest axis's line moving.
void nodePositionsPlainLoop(benchmark::State& state) {
  const bool xFastest = orderOf(state) == AxisOrder::Xyz;
  const StructuredBox box = boxOf(orderOf(state), false);
  std::vector<double> xs(nodesAlong);
  std::vector<double> ys(nodesAlong);
  std::vector<double> zs(nodesAlong);
  // The lines are evaluated here, outside the callable, so that the loop below only copies stored
  // values.
  box.lines(0).fill(0, xs);
  box.lines(1).fill(0, ys);
  box.lines(2).fill(0, zs);
  const std::vector<double>& fastLines = xFastest ? xs : zs;
  const std::vector<double>& slowLines = xFastest ? zs : xs;
  timeBlocks<Point3>(state, box.nodeCount(), [&](std::int64_t first, std::span<Point3> block) {
    // Unlike elements, nodes are taken in the order of their numbering. Index 10200 gives fast =
    // 100, middle = 100, slow = 0, and the next node carries through both to slow = 1.
    auto fast = static_cast<std::size_t>(first % nodesAlong);
    auto middle = static_cast<std::size_t>(first / nodesAlong % nodesAlong);
    auto slow = static_cast<std::size_t>(first / nodesAlong / nodesAlong);
    for (Point3& point : block) {
      // Point3 takes x, y, z in that order, so it is the fast and slow indices that change places
      // between the two numberings.
      point = xFastest ? Point3{fastLines[fast], ys[middle], slowLines[slow]}
                       : Point3{slowLines[slow], ys[middle], fastLines[fast]};
      if (++fast == nodesAlong) {
        fast = 0;
        if (++middle == nodesAlong) {
          middle = 0;
          ++slow;
        }
      }
    }
  });
}
BENCHMARK(nodePositionsPlainLoop)->Arg(0)->Arg(1);

void nodePositions(benchmark::State& state, bool graded) {
  const StructuredBox box = boxOf(orderOf(state), graded);
  timeBlocks<Point3>(state, box.nodeCount(), [&](std::int64_t first, std::span<Point3> block) {
    box.nodePositions(first + 1, block);
  });
}

// Fixes the second parameter, because BENCHMARK registers a function of the state alone.
void nodePositionsUniform(benchmark::State& state) { nodePositions(state, false); }
BENCHMARK(nodePositionsUniform)->Arg(0)->Arg(1);

void nodePositionsGraded(benchmark::State& state) { nodePositions(state, true); }
BENCHMARK(nodePositionsGraded)->Arg(0)->Arg(1);

// The left face's quadrilaterals (x = 0: y fastest, then z) straight from the strides.
void sideFacesPlainLoop(benchmark::State& state) {
  const std::array<std::int64_t, 3> strides = stridesOf(orderOf(state));
  const std::int64_t sy = strides[1];
  const std::int64_t sz = strides[2];
  timeBlocks<SideFace>(state, side * side, [&](std::int64_t first, std::span<SideFace> block) {
    std::int64_t y = first % side;
    std::int64_t z = first / side;
    for (SideFace& quad : block) {
      // On this face x is 0, so the stride along x drops out.
      const std::int64_t low = 1 + y * sy + z * sz;
      // The corners come in the order 3, 0, 4, 7 of the hexahedron, which is the face at index 5
      // of its row in CellTable. The element number uses cell strides, 100 and 10000, not node
      // strides. Index 100 (y = 0, z = 1) gives in xyz the nodes 10303, 10202, 20403, 20504 of
      // element 10001.
      quad = {{low + sy, low, low + sz, low + sy + sz}, 1 + y * side + z * side * side, 5};
      if (++y == side) {
        y = 0;
        ++z;
      }
    }
  });
}
BENCHMARK(sideFacesPlainLoop)->Arg(0)->Arg(1);

void sideFaces(benchmark::State& state) {
  const StructuredBox box = boxOf(orderOf(state), false);
  timeBlocks<SideFace>(state, box.sideFaceCount(Side::Left),
                       [&](std::int64_t first, std::span<SideFace> block) {
                         // first is passed on unchanged here: quadrilaterals of a side are counted
                         // from 0, unlike elements and nodes.
                         box.sideFaces(Side::Left, first, block);
                       });
}
BENCHMARK(sideFaces)->Arg(0)->Arg(1);

void printSummary(const rectmesh::bench::RunRecorder& runs, std::ostream& out) {
  out << "\nsummary (blocks of " << blockLength << " from a " << side << " x " << side << " x "
      << side << " box, time against a plain loop filling the same array)\n";
  // The strings have to match the names of the registered functions, so renaming a benchmark means
  // changing them too.
  constexpr std::array<rectmesh::bench::Ratio, 4> ratios{
      {{"elementNodes", "elementNodesPlainLoop"},
       {"nodePositionsUniform", "nodePositionsPlainLoop"},
       {"nodePositionsGraded", "nodePositionsPlainLoop"},
       {"sideFaces", "sideFacesPlainLoop"}}};
  rectmesh::bench::printRatios(runs, out, ratios, {"xyz", "zyx"});
}

}  // namespace

int main(int argc, char** argv) {
  return rectmesh::bench::runBenchmarks(argc, argv, "rectmesh_structured_box_benchmark",
                                        printSummary);
}
