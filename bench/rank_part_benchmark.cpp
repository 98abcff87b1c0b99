// Cost of making one MPI rank's part (RankPart, no MPI call) against a plain loop filling the same
// arrays for the same block: the local cells' numbers and corners (local node indices) and the
// local nodes' numbers and positions. A 96 × 96 × 96 box of hexahedra cut among 8 ranks, rank 0
// and rank 7, with no ghost layer and with one. Ends with a summary of the ratios and the rate in
// cells a second.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iomanip>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/elements/point.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>
#include <rectmesh/mpi/rank_part.hpp>
#include "run_recorder.hpp"

namespace {

using rectmesh::AxisLines;
using rectmesh::AxisOrder;
using rectmesh::GlobalNumber;
using rectmesh::Point3;
using rectmesh::StructuredBox;
using rectmesh::mpi::RankPart;

constexpr std::int64_t side = 96;
constexpr int ranks = 8;

StructuredBox boxOf() {
  return {AxisOrder::Xyz, AxisLines::graded(side, 0.0, 1.0, 1.001),
          AxisLines::uniform(side, 0.0, 2.0), AxisLines::uniform(side, 0.0, 3.0)};
}

// Argument 0: the rank, argument 1: the ghost layers.
RankPart<3> partOf(const benchmark::State& state) {
  return {boxOf(), static_cast<int>(state.range(0)), ranks, static_cast<int>(state.range(1))};
}

// What a rank fills without the library, for the part's block of the xyz-numbered box: cells x
// fastest, their corners from the strides of the local lattice, nodes x fastest with their
// positions from the lines held in memory.
struct Arrays {
  std::vector<GlobalNumber> cells;
  std::vector<std::int64_t> corners;
  std::vector<GlobalNumber> nodes;
  std::vector<Point3> positions;
};

Arrays plainLoop(const StructuredBox& box, const RankPart<3>::Index& first,
                 const RankPart<3>::Index& count, const std::array<std::vector<double>, 3>& lines) {
  const std::int64_t px = count[0] + 1;
  const std::int64_t py = count[1] + 1;
  const std::int64_t pz = count[2] + 1;
  const std::int64_t nodesX = box.cells(0) + 1;
  const std::int64_t nodesY = box.cells(1) + 1;
  Arrays arrays;
  arrays.cells.resize(static_cast<std::size_t>(count[0] * count[1] * count[2]));
  arrays.corners.resize(arrays.cells.size() * 8);
  std::size_t cell = 0;
  for (std::int64_t z = 0; z < count[2]; ++z) {
    for (std::int64_t y = 0; y < count[1]; ++y) {
      for (std::int64_t x = 0; x < count[0]; ++x) {
        arrays.cells[cell] =
            1 + first[0] + x + (box.cells(0) * (first[1] + y + (box.cells(1) * (first[2] + z))));
        const std::int64_t low = x + (px * (y + (py * z)));
        const std::array<std::int64_t, 8> corners{low,
                                                  low + 1,
                                                  low + 1 + px,
                                                  low + px,
                                                  low + (px * py),
                                                  low + 1 + (px * py),
                                                  low + 1 + px + (px * py),
                                                  low + px + (px * py)};
        std::ranges::copy(corners, std::span(arrays.corners).subspan(cell * 8).begin());
        ++cell;
      }
    }
  }
  arrays.nodes.resize(static_cast<std::size_t>(px * py * pz));
  arrays.positions.resize(arrays.nodes.size());
  std::size_t node = 0;
  for (std::int64_t z = first[2]; z < first[2] + pz; ++z) {
    for (std::int64_t y = first[1]; y < first[1] + py; ++y) {
      for (std::int64_t x = first[0]; x < first[0] + px; ++x) {
        arrays.nodes[node] = 1 + x + (nodesX * (y + (nodesY * z)));
        arrays.positions[node] = {lines[0][static_cast<std::size_t>(x)],
                                  lines[1][static_cast<std::size_t>(y)],
                                  lines[2][static_cast<std::size_t>(z)]};
        ++node;
      }
    }
  }
  return arrays;
}

void rankPartPlainLoop(benchmark::State& state) {
  const StructuredBox box = boxOf();
  const RankPart<3> part = partOf(state);
  std::array<std::vector<double>, 3> lines;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    lines.at(axis).resize(static_cast<std::size_t>(side + 1));
    box.lines(axis).fill(0, lines.at(axis));
  }
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    Arrays arrays = plainLoop(box, part.localFirst(), part.localCount(), lines);
    benchmark::DoNotOptimize(arrays.corners.data());
    benchmark::DoNotOptimize(arrays.positions.data());
  }
  state.counters["cells"] = static_cast<double>(part.cellCount());
}
BENCHMARK(rankPartPlainLoop)->Args({0, 0})->Args({7, 0})->Args({0, 1})->Args({7, 1});

void rankPart(benchmark::State& state) {
  const StructuredBox box = boxOf();
  std::int64_t cells = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    const RankPart<3> part(box, static_cast<int>(state.range(0)), ranks,
                           static_cast<int>(state.range(1)));
    benchmark::DoNotOptimize(part.cellNodes().data());
    cells = part.cellCount();
  }
  state.counters["cells"] = static_cast<double>(cells);
}
BENCHMARK(rankPart)->Args({0, 0})->Args({7, 0})->Args({0, 1})->Args({7, 1});

void printSummary(const rectmesh::bench::RunRecorder& runs, std::ostream& out) {
  out << "\nsummary (one rank's part of a " << side << " x " << side << " x " << side
      << " box among " << ranks << " ranks, time against a plain loop filling the same arrays)\n";
  for (const char* args : {"0/0", "7/0", "0/1", "7/1"}) {
    const auto part = runs.seconds(std::string("rankPart/") + args);
    const auto plain = runs.seconds(std::string("rankPartPlainLoop/") + args);
    const auto cells = runs.counter(std::string("rankPart/") + args, "cells");
    if (!part || !plain || !cells) {
      continue;
    }
    out << "rank/ghost layers " << args << ": " << std::fixed << std::setprecision(2)
        << *part / *plain << " x the plain loop, " << std::setprecision(1) << *cells / *part / 1e6
        << " million cells a second\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Both sides allocate their arrays afresh each time: kept on the heap, never handed back to
  // the system, so that neither pays the page faults of new memory that glibc's sliding mmap
  // threshold would give one and not the other, depending on the order of the allocations.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  return rectmesh::bench::runBenchmarks(argc, argv, "rectmesh_rank_part_benchmark", printSummary);
}
