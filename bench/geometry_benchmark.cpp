// Cost of meshes of QuadCell: construction and numbering against a plain loop that writes the
// same connectivity, then positions, boundary sets and both figures, and the heap a cell takes
// against its 16-byte payload. Ends with a summary of the ratios the README quotes.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/grid_geometry.hpp>
#include <rectmesh/mesh/node_positions.hpp>
#include "run_recorder.hpp"

namespace {

using rectmesh::ElementMesh;
using rectmesh::QuadCell;

// Square meshes, side × side elements: 10^4 and 10^6.
constexpr std::int64_t smallSide = 100;
// Its 1001 × 1001 = 1002001 nodes fit the std::int32_t to which the benchmarks narrow the side.
constexpr std::int64_t largeSide = 1000;

// Reports the cost of one element, so that meshes of different sizes can be compared. The rate
// flag multiplies elements by the iterations and divides by the measured time, and kInvert turns
// that into seconds per element: 10^6 elements over 100 iterations in 0.2 s are 5 × 10^8 a second,
// hence 2 × 10^-9 s each.
void perElement(benchmark::State& state, std::int64_t elements) {
  state.SetItemsProcessed(state.iterations() * elements);
  state.counters["s_per_element"] = benchmark::Counter(
      static_cast<double>(elements),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// What no mesh can beat: the row rule's connectivity written straight into a fresh vector.
void plainLoopFloor(benchmark::State& state) {
  const auto side = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    // Made anew in each iteration, so the floor pays for allocating and zeroing its array as well
    // as for filling it.
    std::vector<std::array<std::int32_t, 4>> cells(static_cast<std::size_t>(side) *
                                                   static_cast<std::size_t>(side));
    std::size_t index = 0;
    for (std::int32_t row = 0; row < side; ++row) {
      for (std::int32_t column = 0; column < side; ++column) {
        // Nodes count from 1 along rows of side + 1. With side 100, row 1 and column 0 the lower
        // left node is 102, and the cell is {102, 103, 204, 203}, counterclockwise from there.
        const std::int32_t lowerLeft = row * (side + 1) + column + 1;
        cells[index++] = {lowerLeft, lowerLeft + 1, lowerLeft + side + 2, lowerLeft + side + 1};
      }
    }
    // Lets the array's address escape and then treats memory as read, so the compiler cannot drop
    // the stores that are being timed.
    benchmark::DoNotOptimize(cells.data());
    benchmark::ClobberMemory();
  }
  perElement(state, state.range(0) * state.range(0));
}
BENCHMARK(plainLoopFloor)->Arg(smallSide)->Arg(largeSide)->Unit(benchmark::kMillisecond);

void buildAndGenerate(benchmark::State& state) {
  const auto side = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    // Construction, numbering and destruction all fall inside the timed loop, matching the floor's
    // fresh vector.
    ElementMesh<QuadCell> mesh(side, side);
    mesh.generate();
    benchmark::DoNotOptimize(mesh.elements().data());
    benchmark::ClobberMemory();
  }
  perElement(state, state.range(0) * state.range(0));
}
BENCHMARK(buildAndGenerate)->Arg(smallSide)->Arg(largeSide)->Unit(benchmark::kMillisecond);

ElementMesh<QuadCell> numberedMesh(std::int32_t side) {
  ElementMesh<QuadCell> mesh(side, side);
  mesh.generate();
  return mesh;
}

// Times operation on a mesh numbered once, before the loop, so that building it is not counted.
// The operation must return a value: the result is what keeps its work from being optimized away,
// and its destruction is timed too.
template <typename Operation>
void onNumberedMesh(benchmark::State& state, Operation operation) {
  const auto side = static_cast<std::int32_t>(state.range(0));
  const ElementMesh<QuadCell> mesh = numberedMesh(side);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    auto result = operation(mesh, side);
    benchmark::DoNotOptimize(result);
    benchmark::ClobberMemory();
  }
  perElement(state, state.range(0) * state.range(0));
}

void positions(benchmark::State& state) {
  const auto side = static_cast<std::int32_t>(state.range(0));
  // Built before the loop and captured by reference, so only the positions are timed, not the
  // grading.
  const rectmesh::GridGeometry geometry =
      rectmesh::GridGeometry::graded(side, side, rectmesh::Box{}, 1.001, 0.999);
  onNumberedMesh(state, [&geometry](const ElementMesh<QuadCell>& mesh, std::int32_t /*side*/) {
    return rectmesh::nodePositions(mesh, geometry);
  });
}
BENCHMARK(positions)->Arg(smallSide)->Arg(largeSide)->Unit(benchmark::kMillisecond);

void boundarySets(benchmark::State& state) {
  onNumberedMesh(state, [](const ElementMesh<QuadCell>& mesh, std::int32_t /*side*/) {
    return rectmesh::boundarySets(mesh);
  });
}
BENCHMARK(boundarySets)->Arg(smallSide)->Arg(largeSide)->Unit(benchmark::kMillisecond);

void bandwidth(benchmark::State& state) {
  onNumberedMesh(state, [](const ElementMesh<QuadCell>& mesh, std::int32_t /*side*/) {
    return rectmesh::bandwidth(mesh);
  });
}
BENCHMARK(bandwidth)->Arg(smallSide)->Arg(largeSide)->Unit(benchmark::kMillisecond);

void profile(benchmark::State& state) {
  onNumberedMesh(state, [](const ElementMesh<QuadCell>& mesh, std::int32_t /*side*/) {
    return rectmesh::profile(mesh);
  });
}
BENCHMARK(profile)->Arg(smallSide)->Arg(largeSide)->Unit(benchmark::kMillisecond);

// Heap bytes handed out by glibc's allocator, in small blocks and in mapped ones.
double heapInUse() {
  // Both fields are needed: glibc moves its threshold for mapping as mapped blocks are freed, so
  // an array of the same size may be counted in either one.
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

void heapPerCell(benchmark::State& state) {
  const auto side = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    const double before = heapInUse();
    const ElementMesh<QuadCell> mesh = numberedMesh(side);
    // Read while the mesh is still alive, so temporaries freed during the build do not count. A
    // growth of 16000000 bytes over 10^6 elements gives 16 per element.
    state.counters["heap_B_per_element"] =
        (heapInUse() - before) / static_cast<double>(mesh.elementCount());
  }
  state.counters["payload_B_per_element"] = static_cast<double>(sizeof(QuadCell));
}
BENCHMARK(heapPerCell)->Arg(largeSide)->Iterations(1)->Unit(benchmark::kMillisecond);

// Makes the key under which a run is looked up, such as positions/1000 for side 1000.
std::string name(const char* benchmark, std::int64_t side) {
  return std::string(benchmark) + "/" + std::to_string(side);
}

void printSummary(const rectmesh::bench::RunRecorder& runs, std::ostream& out) {
  const auto cost = [&runs](const char* benchmark, std::int64_t side) {
    return runs.counter(name(benchmark, side), "s_per_element");
  };
  out << "\nsummary (10^6 QuadCell elements)\n" << std::fixed << std::setprecision(2);
  const std::optional<double> floor = cost("plainLoopFloor", largeSide);
  for (const char* benchmark : {"plainLoopFloor", "buildAndGenerate", "positions", "boundarySets",
                                "bandwidth", "profile"}) {
    const std::optional<double> large = cost(benchmark, largeSide);
    const std::optional<double> small = cost(benchmark, smallSide);
    // A command line filter can leave runs out, and a row needs all three costs. Without the floor
    // at the large side no row is printed, though the heap line below still can be.
    if (!large || !floor || !small) {
      continue;
    }
    // The floor's own row reads 1.00 in the first ratio. The second shows how cost grows with
    // size: 2 ns per element at 10^6 against 1.6 ns at 10^4 gives 1.25, while 1.00 means time
    // strictly proportional to the elements.
    out << "  " << std::left << std::setw(18) << benchmark << std::right << " against the floor "
        << *large / *floor << ", cost per element 10^6 against 10^4 " << *large / *small << '\n';
  }
  const auto heap = runs.counter(name("heapPerCell", largeSide), "heap_B_per_element");
  if (heap) {
    out << "  heap bytes per cell against the payload " << *heap << " / " << sizeof(QuadCell)
        << " = " << *heap / static_cast<double>(sizeof(QuadCell)) << '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  return rectmesh::bench::runBenchmarks(argc, argv, "rectmesh_geometry_benchmark", printSummary);
}
