// Speed of the file writers: 10^6 QuadCell elements in every format, against the floor of
// handing the stream the same number of bytes in one call, and what the writers' check of their
// data (checkMeshData, run before each file) costs of it.
//
// Both go to a stream buffer that copies every byte into a small scratch block and counts it, so
// that the bytes are moved but no device's speed enters the figures.
//
// Then the writers converted to blocks, through a sink that copies the same way, from a
// StructuredGrid of the same shape on 1 and 8 threads: with the grid's digits (point lines
// copied from each line's digits, GridDigits) and without them (the same grid with its lines
// hidden, every position formatted), each against its own floor.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/legacy_vtk_writer.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/vtu_writer.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/grid_geometry.hpp>
#include <rectmesh/mesh/node_positions.hpp>
#include <rectmesh/mesh/structured_grid.hpp>

#include "run_recorder.hpp"

namespace {

namespace io = rectmesh::io;

constexpr std::int32_t side = 1000;  // side × side elements

struct Case {
  const char* name;
  io::Format format;
  bool binary;
};

constexpr std::array<Case, 7> cases{{{"vtu-binary", io::Format::Vtu, true},
                                     {"vtu", io::Format::Vtu, false},
                                     {"vtk", io::Format::Vtk, false},
                                     {"msh", io::Format::Msh, false},
                                     {"msh2", io::Format::Msh2, false},
                                     {"inp", io::Format::Inp, false},
                                     {"svg", io::Format::Svg, false}}};

// Copies what it is given into a scratch block, a piece at a time, and counts it.
class CopyingSink : public std::streambuf {
 public:
  [[nodiscard]] std::uint64_t bytes() const noexcept { return count; }

 protected:
  int_type overflow(int_type character) override {
    if (!traits_type::eq_int_type(character, traits_type::eof())) {
      scratch[0] = traits_type::to_char_type(character);
      ++count;
    }
    return traits_type::not_eof(character);
  }

  std::streamsize xsputn(const char* text, std::streamsize size) override {
    auto left = static_cast<std::size_t>(size);
    while (left > 0) {
      const std::size_t piece = std::min(left, scratch.size());
      std::memcpy(scratch.data(), text, piece);
      benchmark::DoNotOptimize(scratch.data());
      text += piece;
      left -= piece;
    }
    count += static_cast<std::uint64_t>(size);
    return size;
  }

 private:
  std::array<char, std::size_t{1} << 16> scratch{};
  std::uint64_t count = 0;
};

struct Mesh {
  rectmesh::ElementMesh<rectmesh::QuadCell> mesh{side, side};
  std::vector<rectmesh::Point> positions;
  rectmesh::BoundarySets boundary;

  Mesh() {
    mesh.generate();
    positions =
        rectmesh::nodePositions(mesh, rectmesh::GridGeometry::uniform(side, side, rectmesh::Box{}));
    boundary = rectmesh::boundarySets(mesh);
  }

  [[nodiscard]] io::MeshData data() const { return {mesh, positions, &boundary}; }
};

const Mesh& sharedMesh() {
  static const Mesh mesh;
  return mesh;
}

std::uint64_t writeOnce(const Case& c, CopyingSink& sink) {
  std::ostream out(&sink);
  io::writeMesh(out, c.format, sharedMesh().data(), {.binary = c.binary, .progress = {}});
  return sink.bytes();
}

void writeFile(benchmark::State& state) {
  const Case& c = cases.at(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(c.name);
  std::uint64_t bytes = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    CopyingSink sink;
    bytes = writeOnce(c, sink);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  state.counters["bytes"] = static_cast<double>(bytes);
}

void writeFloor(benchmark::State& state) {
  const Case& c = cases.at(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(c.name);
  CopyingSink measure;
  const std::uint64_t bytes = writeOnce(c, measure);
  const std::vector<char> block(bytes, 'x');
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    CopyingSink sink;
    std::ostream out(&sink);
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
    benchmark::DoNotOptimize(sink.bytes());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// The check alone, as the case's writer runs it first.
void checkData(benchmark::State& state) {
  const Case& c = cases.at(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(c.name);
  const io::MeshData data = sharedMesh().data();
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    io::checkMeshData(data, c.format);
    benchmark::ClobberMemory();
  }
}

// The block writers ----------------------------------------------------------------------------

struct SourceCase {
  const char* name;
  io::Format format;
  bool binary;
  bool digits;  // whether the writer sees the grid (and so its lines' digits)
};

constexpr std::array<SourceCase, 5> sourceCases{{{"vtu grid", io::Format::Vtu, false, true},
                                                 {"vtu positions", io::Format::Vtu, false, false},
                                                 {"vtu-binary", io::Format::Vtu, true, true},
                                                 {"vtk grid", io::Format::Vtk, false, true},
                                                 {"vtk positions", io::Format::Vtk, false, false}}};

constexpr std::array<unsigned, 2> threadCounts{1, 8};

// CopyingSink's copy for blocks.
class CopyingBlockSink final : public io::BlockSink {
 public:
  void write(std::span<const char> block) override {
    while (!block.empty()) {
      const std::size_t piece = std::min(block.size(), scratch.size());
      std::memcpy(scratch.data(), block.data(), piece);
      benchmark::DoNotOptimize(scratch.data());
      block = block.subspan(piece);
      count += piece;
    }
  }
  void finish() override {}
  [[nodiscard]] std::uint64_t bytes() const noexcept { return count; }

 private:
  std::array<char, std::size_t{1} << 16> scratch{};
  std::uint64_t count = 0;
};

// A grid's source that does not tell it is a grid: every block read as positions.
class HiddenGrid final : public io::MeshSource {
 public:
  explicit HiddenGrid(const io::MeshSource& grid) noexcept : inner(grid) {}
  [[nodiscard]] std::int64_t rows() const noexcept override { return inner.rows(); }
  [[nodiscard]] std::int64_t columns() const noexcept override { return inner.columns(); }
  [[nodiscard]] std::int64_t nodeCount() const noexcept override { return inner.nodeCount(); }
  void elementNodes(rectmesh::GlobalNumber first,
                    std::span<rectmesh::GlobalNodeArray> out) const override {
    inner.elementNodes(first, out);
  }
  void nodePositions(rectmesh::GlobalNumber first, std::span<rectmesh::Point> out) const override {
    inner.nodePositions(first, out);
  }
  [[nodiscard]] bool hasSides() const noexcept override { return inner.hasSides(); }
  [[nodiscard]] std::int64_t sideNodeCount(rectmesh::Side which) const noexcept override {
    return inner.sideNodeCount(which);
  }
  void sideNodes(rectmesh::Side which, std::int64_t offset,
                 std::span<rectmesh::GlobalNumber> out) const override {
    inner.sideNodes(which, offset, out);
  }
  [[nodiscard]] std::int64_t sideEdgeCount(rectmesh::Side which) const noexcept override {
    return inner.sideEdgeCount(which);
  }
  void sideEdges(rectmesh::Side which, std::int64_t offset,
                 std::span<rectmesh::SideEdge> out) const override {
    inner.sideEdges(which, offset, out);
  }

 private:
  const io::MeshSource& inner;
};

const rectmesh::StructuredGrid& sharedGrid() {
  static const rectmesh::StructuredGrid grid(rectmesh::NumberingRule::Rows,
                                             rectmesh::AxisLines::uniform(side, 0.0, 1.0),
                                             rectmesh::AxisLines::uniform(side, 0.0, 1.0));
  return grid;
}

std::uint64_t writeSourceOnce(const SourceCase& c, unsigned threads, CopyingBlockSink& sink) {
  const io::GridSource grid(sharedGrid());
  const HiddenGrid hidden(grid);
  const io::MeshSource& source = c.digits ? static_cast<const io::MeshSource&>(grid) : hidden;
  const io::WriteOptions options{.binary = c.binary, .progress = {}, .threads = threads};
  if (c.format == io::Format::Vtu) {
    io::writeVtu(sink, source, options);
  } else {
    io::writeLegacyVtk(sink, source, options);
  }
  return sink.bytes();
}

const SourceCase& sourceCaseOf(const benchmark::State& state) {
  return sourceCases.at(static_cast<std::size_t>(state.range(0)));
}

void writeSource(benchmark::State& state) {
  const SourceCase& c = sourceCaseOf(state);
  const auto threads = static_cast<unsigned>(state.range(1));
  state.SetLabel(c.name);
  std::uint64_t bytes = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    CopyingBlockSink sink;
    bytes = writeSourceOnce(c, threads, sink);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  state.counters["bytes"] = static_cast<double>(bytes);
}

void writeSourceFloor(benchmark::State& state) {
  const SourceCase& c = sourceCaseOf(state);
  state.SetLabel(c.name);
  CopyingBlockSink measure;
  const std::uint64_t bytes = writeSourceOnce(c, 1, measure);
  const std::vector<char> block(bytes, 'x');
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    CopyingBlockSink sink;
    sink.write(block);
    benchmark::DoNotOptimize(sink.bytes());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void sourceArguments(benchmark::internal::Benchmark* benchmark) {
  for (std::size_t k = 0; k < sourceCases.size(); ++k) {
    for (const unsigned threads : threadCounts) {
      benchmark->Args({static_cast<std::int64_t>(k), threads});
    }
  }
}

BENCHMARK(writeSource)->Apply(sourceArguments)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(writeSourceFloor)->DenseRange(0, sourceCases.size() - 1)->Unit(benchmark::kMillisecond);

BENCHMARK(writeFile)->DenseRange(0, cases.size() - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(writeFloor)->DenseRange(0, cases.size() - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(checkData)->DenseRange(0, cases.size() - 1)->Unit(benchmark::kMillisecond);

// The README's table: each writer's speed, its time against the floor's and the share of it
// that the check of its data takes.
void printSummary(const rectmesh::bench::RunRecorder& runs, std::ostream& out) {
  out << "\nSummary (10^6 elements)\n\n| format | MB | MB/s | floor MB/s | time against the floor "
         "| check time / write time |\n|---|---|---|---|---|---|\n"
      << std::fixed;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    // Appended, not concatenated: g++ 12 sees a false overlap in "/" + std::to_string(k).
    std::string arg = "/";
    arg += std::to_string(k);
    const std::optional<double> writer = runs.seconds("writeFile" + arg);
    const std::optional<double> floor = runs.seconds("writeFloor" + arg);
    const std::optional<double> bytes = runs.counter("writeFile" + arg, "bytes");
    const std::optional<double> check = runs.seconds("checkData" + arg);
    if (!writer || !floor || !bytes || *writer <= 0.0 || *floor <= 0.0) {
      continue;
    }
    const double megabytes = *bytes / 1e6;
    out << "| " << cases.at(k).name << " | " << std::setprecision(1) << megabytes << " | "
        << std::setprecision(0) << megabytes / *writer << " | " << megabytes / *floor << " | "
        << std::setprecision(2) << *writer / *floor << " | ";
    if (check) {
      out << std::setprecision(3) << *check / *writer;
    } else {
      out << "-";
    }
    out << " |\n";
  }
  out << "\nBlock writers from a StructuredGrid (10^6 elements)\n\n| file | threads | MB | MB/s | "
         "time against the floor |\n|---|---|---|---|---|\n";
  for (std::size_t k = 0; k < sourceCases.size(); ++k) {
    std::string floorName = "writeSourceFloor/";
    floorName += std::to_string(k);
    const std::optional<double> floor = runs.seconds(floorName);
    for (const unsigned threads : threadCounts) {
      std::string name = "writeSource/";
      name += std::to_string(k);
      name += "/";
      name += std::to_string(threads);
      const std::optional<double> writer = runs.seconds(name);
      const std::optional<double> bytes = runs.counter(name, "bytes");
      if (!writer || !floor || !bytes || *writer <= 0.0 || *floor <= 0.0) {
        continue;
      }
      const double megabytes = *bytes / 1e6;
      out << "| " << sourceCases.at(k).name << " | " << threads << " | " << std::setprecision(1)
          << megabytes << " | " << std::setprecision(0) << megabytes / *writer << " | "
          << std::setprecision(2) << *writer / *floor << " |\n";
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return rectmesh::bench::runBenchmarks(argc, argv, "rectmesh_io_benchmark", printSummary);
}
