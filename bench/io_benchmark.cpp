// Speed of the file writers: 10^6 QuadCell elements in every format, against the floor of
// handing the stream the same number of bytes in one call, and what the writers' check of their
// data (checkMeshData, run before each file) costs of it.
//
// Both go to a stream buffer that copies every byte into a small scratch block and counts it, so
// that the bytes are moved but no device's speed enters the figures.
//
// The writers that read a MeshSource are also timed on their own path: from a grid described
// (StructuredSource<2>), from the stored mesh (MeshDataSource) and from a box of 10^6 hexahedra
// (StructuredSource<3>, every format but SVG), on 1 and 8 threads, into a sink that only counts.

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
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/formats/abaqus_writer.hpp>
#include <rectmesh/io/formats/gmsh2_writer.hpp>
#include <rectmesh/io/formats/gmsh_writer.hpp>
#include <rectmesh/io/formats/legacy_vtk_writer.hpp>
#include <rectmesh/io/formats/svg_writer.hpp>
#include <rectmesh/io/formats/vtu_writer.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/grid_geometry.hpp>
#include <rectmesh/mesh/node_positions.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

#include "discarding_sink.hpp"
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

  [[nodiscard]] io::MeshData<2> data() const { return io::meshData(mesh, positions, &boundary); }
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
  const io::MeshData<2> data = sharedMesh().data();
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    io::checkMeshData(data, c.format);
    benchmark::ClobberMemory();
  }
}

// The writers on the sink and source path.
using SourceWriter = void (*)(io::BlockSink&, const io::MeshSource&, const io::WriteOptions&,
                              io::FilePart);

struct SourceCase {
  const char* name;
  io::Format format;
  SourceWriter write;
  bool binary;
};

const std::array<SourceCase, 9> sourceCases{
    {{"vtu", io::Format::Vtu, io::writeVtu, false},
     {"vtu-binary", io::Format::Vtu, io::writeVtu, true},
     {"msh", io::Format::Msh, io::writeGmsh, false},
     {"msh-binary", io::Format::Msh, io::writeGmsh, true},
     {"msh2", io::Format::Msh2, io::writeGmsh2, false},
     {"vtk", io::Format::Vtk, io::writeLegacyVtk, false},
     {"vtk-binary", io::Format::Vtk, io::writeLegacyVtk, true},
     {"inp", io::Format::Inp, io::writeAbaqus, false},
     {"svg", io::Format::Svg, io::writeSvg, false}}};
constexpr std::array<int, 2> sourceThreads{1, 8};
constexpr std::array<const char*, 3> sourceKinds{"grid", "stored", "box"};

const rectmesh::StructuredGrid& sharedGrid() {
  static const rectmesh::StructuredGrid grid(rectmesh::AxisOrder::Rows,
                                             rectmesh::AxisLines::uniform(side, 0.0, 1.0),
                                             rectmesh::AxisLines::uniform(side, 0.0, 1.0));
  return grid;
}

// 100 × 100 × 100 hexahedra: as many elements as the grid, 3 % more nodes.
const rectmesh::StructuredBox& sharedBox() {
  static const rectmesh::StructuredBox box(
      rectmesh::AxisOrder::Xyz, rectmesh::AxisLines::uniform(100, 0.0, 1.0),
      rectmesh::AxisLines::uniform(100, 0.0, 1.0), rectmesh::AxisLines::uniform(100, 0.0, 1.0));
  return box;
}

// Arguments: the case, the threads, the source (0 the grid, 1 the stored mesh, 2 the box).
void writeSource(benchmark::State& state) {
  const SourceCase& c = sourceCases.at(static_cast<std::size_t>(state.range(0)));
  const auto threads = static_cast<unsigned>(state.range(1));
  const auto kind = static_cast<std::size_t>(state.range(2));
  state.SetLabel(std::string(c.name) + ", " + sourceKinds.at(kind));
  const io::StructuredSource<2> grid(sharedGrid());
  const io::MeshDataSource mesh(sharedMesh().data(), c.format);
  const io::StructuredSource<3> box(sharedBox());
  const std::array<const io::MeshSource*, 3> sources{&grid, &mesh, &box};
  const io::MeshSource& source = *sources.at(kind);
  std::uint64_t bytes = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    rectmesh::bench::DiscardingSink sink;
    c.write(sink, source, {.binary = c.binary, .progress = {}, .threads = threads}, {});
    bytes = sink.bytes();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
  state.counters["bytes"] = static_cast<double>(bytes);
}

void sourceArguments(benchmark::internal::Benchmark* benchmark) {
  for (std::size_t k = 0; k < sourceCases.size(); ++k) {
    for (const int threads : sourceThreads) {
      for (int kind = 0; kind < 3; ++kind) {
        // No picture of a box is drawn yet.
        if (kind < 2 || sourceCases.at(k).format != io::Format::Svg) {
          benchmark->Args({static_cast<std::int64_t>(k), threads, kind});
        }
      }
    }
  }
}

BENCHMARK(writeFile)->DenseRange(0, cases.size() - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(writeFloor)->DenseRange(0, cases.size() - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(checkData)->DenseRange(0, cases.size() - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(writeSource)->Apply(sourceArguments)->Unit(benchmark::kMillisecond)->UseRealTime();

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
  out << "\nSink and source path (10^6 elements, a sink that only counts)\n\n| format | source | "
         "MB | MB/s, 1 thread | MB/s, 8 threads |\n|---|---|---|---|---|\n";
  for (std::size_t k = 0; k < sourceCases.size(); ++k) {
    for (int kind = 0; kind < 3; ++kind) {
      std::string name = "writeSource/";
      name += std::to_string(k);
      const auto at = [&](int threads) {
        return runs.seconds(name + "/" + std::to_string(threads) + "/" + std::to_string(kind));
      };
      const std::optional<double> bytes =
          runs.counter(name + "/1/" + std::to_string(kind), "bytes");
      const std::optional<double> one = at(1);
      const std::optional<double> eight = at(8);
      if (!bytes || !one || !eight || *one <= 0.0 || *eight <= 0.0) {
        continue;
      }
      const double megabytes = *bytes / 1e6;
      out << "| " << sourceCases.at(k).name << " | "
          << sourceKinds.at(static_cast<std::size_t>(kind)) << " | " << std::setprecision(1)
          << megabytes << " | " << std::setprecision(0) << megabytes / *one << " | "
          << megabytes / *eight << " |\n";
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return rectmesh::bench::runBenchmarks(argc, argv, "rectmesh_io_benchmark", printSummary);
}
