// Cost of StructuredMesh's blocks against a plain loop filling the same array: the corners of
// 4096 elements and the positions of 4096 nodes (and, of a box, 4096 quadrilaterals of a face),
// taken in turn from all over a 1000 × 1000 grid and a 100 × 100 × 100 box (so that blocks start
// mid-row and cross rows and layers). Argument 0 numbers the nodes x fastest (rows, xyz), 1 x
// slowest (columns, zyx); name<2> is the grid's benchmark, name<3> the box's. Ends with a summary
// of the ratios.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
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
using rectmesh::axisOrdersOf;
using rectmesh::GlobalHexNodeArray;
using rectmesh::GlobalNodeArray;
using rectmesh::GlobalNumber;
using rectmesh::Point3;
using rectmesh::Side;
using rectmesh::SideFace;
using rectmesh::StructuredMesh;

using rectmesh::bench::blockLength;
using rectmesh::bench::timeBlocks;

// Cells along each axis: about 10^6 elements in either dimension.
template <std::size_t D>
constexpr std::int64_t side = D == 2 ? 1000 : 100;
// 1001 for the grid and 101 for the box. Node indices are split by this number and element indices
// by side<D>, so the two must not be exchanged.
template <std::size_t D>
constexpr std::int64_t nodesAlong = side<D> + 1;
// A cell's corners.
template <std::size_t D>
constexpr std::size_t cornersOf = std::size_t{1} << D;

// Argument 0 numbers the nodes with x fastest (rows, xyz), 1 with x slowest (columns, zyx).
template <std::size_t D>
AxisOrder orderOf(const benchmark::State& state) {
  // Relies on axisOrdersOf listing the x-fastest order first and the x-slowest last. stridesOf
  // reads the same argument on its own, so the two have to agree, or a plain loop would write
  // another numbering than the mesh it is compared with.
  return state.range(0) == 0 ? axisOrdersOf(D).front() : axisOrdersOf(D).back();
}

// The node strides along x, y and z (0 along the z of a grid).
template <std::size_t D>
std::array<std::int64_t, 3> stridesOf(const benchmark::State& state) {
  // The grid's strides are {1, 1001, 0} or {1001, 1, 0}, the box's {1, 101, 10201} or {10201, 101,
  // 1}. In the box y keeps its stride, being the middle axis in both orders, while in the grid it
  // changes places with x.
  constexpr std::int64_t n = nodesAlong<D>;
  if constexpr (D == 2) {
    return state.range(0) == 0 ? std::array<std::int64_t, 3>{1, n, 0}
                               : std::array<std::int64_t, 3>{n, 1, 0};
  } else {
    return state.range(0) == 0 ? std::array<std::int64_t, 3>{1, n, n * n}
                               : std::array<std::int64_t, 3>{n * n, n, 1};
  }
}

// The graded and uniform meshes of one dimension have equal cell counts, so their blocks cover the
// same node indices and can share a baseline.
template <std::size_t D>
StructuredMesh<D> meshOf(AxisOrder order, bool graded) {
  constexpr std::int64_t cells = side<D>;
  const auto x =
      graded ? AxisLines::graded(cells, 0.0, 1.0, 1.001) : AxisLines::uniform(cells, 0.0, 1.0);
  const auto y =
      graded ? AxisLines::graded(cells, 0.0, 2.0, 0.999) : AxisLines::uniform(cells, 0.0, 2.0);
  // A mesh is made from one AxisLines for each of its axes, so the two returns differ in length.
  // With if constexpr only the one that fits D is instantiated.
  if constexpr (D == 2) {
    return {order, x, y};
  } else {
    return {
        order, x, y,
        graded ? AxisLines::graded(cells, 0.0, 3.0, 1.002) : AxisLines::uniform(cells, 0.0, 3.0)};
  }
}

// The corners written straight from the strides, x fastest from the block's first element: what
// no block can beat.
template <std::size_t D>
void elementNodesPlainLoop(benchmark::State& state) {
  // Has to be the count meshOf gives its axes: the item totals below are computed from it, while
  // elementNodes asks the mesh for its own.
  constexpr std::int64_t cells = side<D>;
  // Plain variables: clang 14's lambdas do not capture structured bindings.
  const std::array<std::int64_t, 3> strides = stridesOf<D>(state);
  const std::int64_t sx = strides[0];
  const std::int64_t sy = strides[1];
  if constexpr (D == 2) {
    timeBlocks<GlobalNumber>(
        state, cells * cells,
        [&](std::int64_t first, std::span<GlobalNumber> block) {
          // Elements are taken with x fastest whichever axis the nodes follow. Starting inside a
          // row is allowed, which is why x and y are carried by hand instead of by nested loops.
          std::int64_t y = first / cells;
          std::int64_t x = first % cells;
          for (std::size_t at = 0; at < block.size(); at += cornersOf<D>) {
            // Element index 1001 has x = 1, y = 1. With x fastest lowerLeft is 1 + 1 + 1001 = 1003
            // and the corners are 1003, 1004, 2005, 2004; with x slowest lowerLeft is again 1003,
            // but the corners are 1003, 2004, 2005, 1004.
            const std::int64_t lowerLeft = 1 + x * sx + y * sy;
            const GlobalNodeArray corners{lowerLeft, lowerLeft + sx, lowerLeft + sx + sy,
                                          lowerLeft + sy};
            // The array's length, four here and eight in the box's branch, has to equal
            // cornersOf<D>, and the block's size has to be a multiple of it, or the copy would
            // overrun its part of the block.
            std::copy(corners.begin(), corners.end(), block.subspan(at, cornersOf<D>).begin());
            if (++x == cells) {
              x = 0;
              ++y;
            }
          }
        },
        cornersOf<D>);
  } else {
    // Read only in this branch, since a grid has no layers to step over.
    const std::int64_t sz = strides[2];
    timeBlocks<GlobalNumber>(
        state, cells * cells * cells,
        [&](std::int64_t first, std::span<GlobalNumber> block) {
          // Element index 10099 gives x = 99, y = 0, z = 1; the next element wraps x to 0 and
          // raises y to 1.
          std::int64_t x = first % cells;
          std::int64_t y = first / cells % cells;
          std::int64_t z = first / cells / cells;
          for (std::size_t at = 0; at < block.size(); at += cornersOf<D>) {
            const std::int64_t low = 1 + x * sx + y * sy + z * sz;
            // The lower four corners counter-clockwise, then the upper four in the same order, as
            // CellType::Hexahedron describes. For the box's last element in xyz, low is 1 + 99 +
            // 99 × 101 + 99 × 10201 = 1019998, and adding all three strides gives 1030301, the
            // number of nodes.
            const GlobalHexNodeArray corners{
                low,      low + sx,      low + sx + sy,      low + sy,
                low + sz, low + sx + sz, low + sx + sy + sz, low + sy + sz};
            std::copy(corners.begin(), corners.end(), block.subspan(at, cornersOf<D>).begin());
            if (++x == cells) {
              x = 0;
              if (++y == cells) {
                y = 0;
                // Not wrapped: the block is expected to end no later than the last element.
                ++z;
              }
            }
          }
        },
        cornersOf<D>);
  }
}
BENCHMARK_TEMPLATE(elementNodesPlainLoop, 2)->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(elementNodesPlainLoop, 3)->Arg(0)->Arg(1);

template <std::size_t D>
void elementNodes(benchmark::State& state) {
  // Built outside the callable, so that the callable does nothing but fill a block.
  const StructuredMesh<D> mesh = meshOf<D>(orderOf<D>(state), false);
  timeBlocks<GlobalNumber>(
      state, mesh.elementCount(),
      [&](std::int64_t first, std::span<GlobalNumber> block) {
        // The callable counts elements from 0, the mesh from 1.
        mesh.elementNodes(first + 1, block);
      },
      cornersOf<D>);
}
BENCHMARK_TEMPLATE(elementNodes, 2)->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(elementNodes, 3)->Arg(0)->Arg(1);

// Positions copied from lines held in memory, as a materialized geometry holds them, the fastest
// axis's line moving.
template <std::size_t D>
void nodePositionsPlainLoop(benchmark::State& state) {
  constexpr std::int64_t along = nodesAlong<D>;
  const bool xFastest = state.range(0) == 0;
  const StructuredMesh<D> mesh = meshOf<D>(orderOf<D>(state), false);
  std::array<std::vector<double>, D> lines;
  // Each vector is sized before fill, because fill writes into the storage it is given. Evaluating
  // the lines here leaves only copying to the loop.
  for (std::size_t axis = 0; axis < D; ++axis) {
    lines.at(axis).resize(along);
    mesh.lines(axis).fill(0, lines.at(axis));
  }
  const std::vector<double>& xs = lines[0];
  const std::vector<double>& ys = lines[1];
  timeBlocks<Point3>(state, mesh.nodeCount(), [&](std::int64_t first, std::span<Point3> block) {
    // The branch has to be constexpr: lines has D entries, so lines[2] exists for the box only.
    if constexpr (D == 2) {
      // In the grid, slow is y when x is fastest and x otherwise. Node index 1000 is the last of
      // its row or column, so the next one has fast = 0, slow = 1.
      auto slow = static_cast<std::size_t>(first / along);
      auto fast = static_cast<std::size_t>(first % along);
      for (Point3& point : block) {
        point = xFastest ? Point3{xs[fast], ys[slow], 0.0} : Point3{xs[slow], ys[fast], 0.0};
        if (++fast == along) {
          fast = 0;
          ++slow;
        }
      }
    } else {
      // Only x and z trade places between xyz and zyx, so ys needs no such choice. These are
      // references, so no line is copied for a block.
      const std::vector<double>& fastLines = xFastest ? xs : lines[2];
      const std::vector<double>& slowLines = xFastest ? lines[2] : xs;
      auto fast = static_cast<std::size_t>(first % along);
      // The second remainder keeps middle within a layer: index 10201 gives fast = 0, middle = 0,
      // slow = 1, where first / along alone would give 101.
      auto middle = static_cast<std::size_t>(first / along % along);
      auto slow = static_cast<std::size_t>(first / along / along);
      for (Point3& point : block) {
        // The coordinates stay in the order x, y, z; just the line and index behind x and z
        // change.
        point = xFastest ? Point3{fastLines[fast], ys[middle], slowLines[slow]}
                         : Point3{slowLines[slow], ys[middle], fastLines[fast]};
        if (++fast == along) {
          fast = 0;
          if (++middle == along) {
            middle = 0;
            ++slow;
          }
        }
      }
    }
  });
}
BENCHMARK_TEMPLATE(nodePositionsPlainLoop, 2)->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(nodePositionsPlainLoop, 3)->Arg(0)->Arg(1);

template <std::size_t D>
void nodePositions(benchmark::State& state, bool graded) {
  const StructuredMesh<D> mesh = meshOf<D>(orderOf<D>(state), graded);
  timeBlocks<Point3>(state, mesh.nodeCount(), [&](std::int64_t first, std::span<Point3> block) {
    // Node numbers start at 1, the callable's first at 0.
    mesh.nodePositions(first + 1, block);
  });
}

// Fixes graded, so that what is registered takes the state alone; nodePositionsGraded does the
// same with true.
template <std::size_t D>
void nodePositionsUniform(benchmark::State& state) {
  nodePositions<D>(state, false);
}
BENCHMARK_TEMPLATE(nodePositionsUniform, 2)->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(nodePositionsUniform, 3)->Arg(0)->Arg(1);

template <std::size_t D>
void nodePositionsGraded(benchmark::State& state) {
  nodePositions<D>(state, true);
}
BENCHMARK_TEMPLATE(nodePositionsGraded, 2)->Arg(0)->Arg(1);
BENCHMARK_TEMPLATE(nodePositionsGraded, 3)->Arg(0)->Arg(1);

// The box's left face's quadrilaterals (x = 0: y fastest, then z) straight from the strides.
void sideFacesPlainLoop(benchmark::State& state) {
  constexpr std::int64_t cells = side<3>;
  const std::array<std::int64_t, 3> strides = stridesOf<3>(state);
  const std::int64_t sy = strides[1];
  const std::int64_t sz = strides[2];
  timeBlocks<SideFace>(state, cells * cells, [&](std::int64_t first, std::span<SideFace> block) {
    std::int64_t y = first % cells;
    std::int64_t z = first / cells;
    for (SideFace& quad : block) {
      // The stride along x is not needed, since x is 0 on the whole face.
      const std::int64_t low = 1 + y * sy + z * sz;
      // Corners 3, 0, 4, 7 of the cell, the order of the face at index 5 of the hexahedron's row
      // in CellTable. The element number steps by cells, not nodes, and so is the same in both
      // numberings. Index 1 (y = 1, z = 0) gives in xyz low = 102, the nodes 203, 102, 10303,
      // 10404 and element 2.
      quad = {{low + sy, low, low + sz, low + sy + sz}, 1 + y * cells + z * cells * cells, 5};
      if (++y == cells) {
        y = 0;
        ++z;
      }
    }
  });
}
BENCHMARK(sideFacesPlainLoop)->Arg(0)->Arg(1);

void sideFaces(benchmark::State& state) {
  const StructuredMesh<3> box = meshOf<3>(orderOf<3>(state), false);
  timeBlocks<SideFace>(state, box.sideFaceCount(Side::Left),
                       [&](std::int64_t first, std::span<SideFace> block) {
                         // No 1 is added here: quadrilaterals of a side are counted from 0.
                         box.sideFaces(Side::Left, first, block);
                       });
}
BENCHMARK(sideFaces)->Arg(0)->Arg(1);

void printSummary(const rectmesh::bench::RunRecorder& runs, std::ostream& out) {
  out << "\nsummary (blocks of " << blockLength << " from a " << side<2> << " x "
      << side<2> << " grid, time against a plain loop filling the same array)\n";
  // BENCHMARK_TEMPLATE registers a function under its name with the template argument in angle
  // brackets, so these strings have to carry it too.
  constexpr std::array<rectmesh::bench::Ratio, 3> grid{
      {{"elementNodes<2>", "elementNodesPlainLoop<2>"},
       {"nodePositionsUniform<2>", "nodePositionsPlainLoop<2>"},
       {"nodePositionsGraded<2>", "nodePositionsPlainLoop<2>"}}};
  rectmesh::bench::printRatios(runs, out, grid, {"rows   ", "columns"});
  out << "\nsummary (blocks of " << blockLength << " from a " << side<3> << " x "
      << side<3> << " x " << side<3> << " box, time against a plain loop filling the same array)\n";
  // sideFaces and its plain loop are not templates, so their names have no <3>.
  constexpr std::array<rectmesh::bench::Ratio, 4> box{
      {{"elementNodes<3>", "elementNodesPlainLoop<3>"},
       {"nodePositionsUniform<3>", "nodePositionsPlainLoop<3>"},
       {"nodePositionsGraded<3>", "nodePositionsPlainLoop<3>"},
       {"sideFaces", "sideFacesPlainLoop"}}};
  // The labels follow the order of the arguments, 0 and then 1.
  rectmesh::bench::printRatios(runs, out, box, {"xyz", "zyx"});
}

}  // namespace

int main(int argc, char** argv) {
  return rectmesh::bench::runBenchmarks(argc, argv, "rectmesh_structured_mesh_benchmark",
                                        printSummary);
}
