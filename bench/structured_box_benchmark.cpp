// Cost of StructuredBox's blocks against a plain loop filling the same array: the corners of
// 4096 elements, the positions of 4096 nodes and 4096 quadrilaterals of a face, taken in turn
// from all over a 100 × 100 × 100 box (so that blocks start mid-row and cross rows and layers),
// numbered xyz and zyx. Ends with a summary of the ratios.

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
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/box_faces.hpp>
#include <rectmesh/mesh/global_number.hpp>
#include <rectmesh/mesh/structured_box.hpp>
#include "run_recorder.hpp"

namespace {

using rectmesh::AxisLines;
using rectmesh::AxisOrder;
using rectmesh::Face;
using rectmesh::FaceQuad;
using rectmesh::GlobalNumber;
using rectmesh::HexNodeArray;
using rectmesh::Point3;
using rectmesh::StructuredBox;

constexpr std::int64_t side = 100;
constexpr std::int64_t nodesAlong = side + 1;
constexpr std::size_t blockLength = 4096;

// The first number (from 0) of the next block, stepping by a stride that is no multiple of a row.
struct BlockStarts {
  std::int64_t total = 0;
  std::int64_t next = 0;
  std::int64_t operator()() {
    const std::int64_t first = next;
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

// Argument 0 numbers the nodes xyz, 1 zyx.
AxisOrder orderOf(const benchmark::State& state) {
  return state.range(0) == 0 ? AxisOrder::Xyz : AxisOrder::Zyx;
}

// The node strides along x, y and z.
std::array<std::int64_t, 3> stridesOf(AxisOrder order) {
  return order == AxisOrder::Xyz
             ? std::array<std::int64_t, 3>{1, nodesAlong, nodesAlong * nodesAlong}
             : std::array<std::int64_t, 3>{nodesAlong * nodesAlong, nodesAlong, 1};
}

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
  const auto [sx, sy, sz] = stridesOf(orderOf(state));
  std::vector<HexNodeArray> block(blockLength);
  BlockStarts starts{side * side * side};
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    const std::int64_t first = starts();
    std::int64_t x = first % side;
    std::int64_t y = first / side % side;
    std::int64_t z = first / side / side;
    for (HexNodeArray& corners : block) {
      const std::int64_t low = 1 + x * sx + y * sy + z * sz;
      corners = {low,      low + sx,      low + sx + sy,      low + sy,
                 low + sz, low + sx + sz, low + sx + sy + sz, low + sy + sz};
      if (++x == side) {
        x = 0;
        if (++y == side) {
          y = 0;
          ++z;
        }
      }
    }
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  perBlock(state);
}
BENCHMARK(elementNodesPlainLoop)->Arg(0)->Arg(1);

void elementNodes(benchmark::State& state) {
  const StructuredBox box = boxOf(orderOf(state), false);
  std::vector<HexNodeArray> block(blockLength);
  BlockStarts starts{box.elementCount()};
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    box.elementNodes(starts() + 1, block);
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  perBlock(state);
}
BENCHMARK(elementNodes)->Arg(0)->Arg(1);

// Positions copied from lines held in memory, the fastest axis's line moving.
void nodePositionsPlainLoop(benchmark::State& state) {
  const bool xFastest = orderOf(state) == AxisOrder::Xyz;
  const StructuredBox box = boxOf(orderOf(state), false);
  std::vector<double> xs(nodesAlong);
  std::vector<double> ys(nodesAlong);
  std::vector<double> zs(nodesAlong);
  box.xLines().fill(0, xs);
  box.yLines().fill(0, ys);
  box.zLines().fill(0, zs);
  const std::vector<double>& fastLines = xFastest ? xs : zs;
  const std::vector<double>& slowLines = xFastest ? zs : xs;
  std::vector<Point3> block(blockLength);
  BlockStarts starts{box.nodeCount()};
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    const std::int64_t first = starts();
    auto fast = static_cast<std::size_t>(first % nodesAlong);
    auto middle = static_cast<std::size_t>(first / nodesAlong % nodesAlong);
    auto slow = static_cast<std::size_t>(first / nodesAlong / nodesAlong);
    for (Point3& point : block) {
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
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  perBlock(state);
}
BENCHMARK(nodePositionsPlainLoop)->Arg(0)->Arg(1);

void nodePositions(benchmark::State& state, bool graded) {
  const StructuredBox box = boxOf(orderOf(state), graded);
  std::vector<Point3> block(blockLength);
  BlockStarts starts{box.nodeCount()};
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    box.nodePositions(starts() + 1, block);
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  perBlock(state);
}

void nodePositionsUniform(benchmark::State& state) { nodePositions(state, false); }
BENCHMARK(nodePositionsUniform)->Arg(0)->Arg(1);

void nodePositionsGraded(benchmark::State& state) { nodePositions(state, true); }
BENCHMARK(nodePositionsGraded)->Arg(0)->Arg(1);

// The left face's quadrilaterals (x = 0: y fastest, then z) straight from the strides.
void faceQuadsPlainLoop(benchmark::State& state) {
  const auto [sx, sy, sz] = stridesOf(orderOf(state));
  static_cast<void>(sx);
  std::vector<FaceQuad> block(blockLength);
  BlockStarts starts{side * side};
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    const std::int64_t first = starts();
    std::int64_t y = first % side;
    std::int64_t z = first / side;
    for (FaceQuad& quad : block) {
      const std::int64_t low = 1 + y * sy + z * sz;
      quad = {{low + sy, low, low + sz, low + sy + sz}, 1 + y * side + z * side * side, 5};
      if (++y == side) {
        y = 0;
        ++z;
      }
    }
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  perBlock(state);
}
BENCHMARK(faceQuadsPlainLoop)->Arg(0)->Arg(1);

void faceQuads(benchmark::State& state) {
  const StructuredBox box = boxOf(orderOf(state), false);
  std::vector<FaceQuad> block(blockLength);
  BlockStarts starts{box.faceQuadCount(Face::Left)};
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    box.faceQuads(Face::Left, starts(), block);
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  perBlock(state);
}
BENCHMARK(faceQuads)->Arg(0)->Arg(1);

void printSummary(const rectmesh::bench::RunRecorder& runs, std::ostream& out) {
  const auto cost = [&runs](const std::string& name) { return runs.seconds(name); };
  out << "\nsummary (blocks of " << blockLength << " from a " << side << " x " << side << " x "
      << side << " box, time against a plain loop filling the same array)\n"
      << std::fixed << std::setprecision(2);
  struct Ratio {
    const char* name;
    const char* floor;
  };
  for (const Ratio ratio : {Ratio{"elementNodes", "elementNodesPlainLoop"},
                            Ratio{"nodePositionsUniform", "nodePositionsPlainLoop"},
                            Ratio{"nodePositionsGraded", "nodePositionsPlainLoop"},
                            Ratio{"faceQuads", "faceQuadsPlainLoop"}}) {
    for (const char* order : {"0", "1"}) {
      const std::optional<double> measured = cost(std::string(ratio.name) + "/" + order);
      const std::optional<double> floor = cost(std::string(ratio.floor) + "/" + order);
      if (!measured || !floor) {
        continue;
      }
      out << "  " << std::left << std::setw(22) << ratio.name << std::right << " "
          << (order[0] == '0' ? "xyz" : "zyx") << "  " << *measured / *floor << '\n';
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return rectmesh::bench::runBenchmarks(argc, argv, "rectmesh_structured_box_benchmark",
                                        printSummary);
}
