// rectmesh-grid on 10^6 elements: the whole run (parse, build, number, positions, boundary sets
// where the format holds them, figures, write, summary) against the writing alone, both into
// /dev/null through the program's own stream buffer, so that no device's speed enters the ratio.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/grid_geometry.hpp>
#include <rectmesh/mesh/node_positions.hpp>

#include "descriptor_stream.hpp"
#include "grid_options.hpp"
#include "grid_run.hpp"
#include "run_recorder.hpp"

namespace {

namespace io = rectmesh::io;

constexpr std::int32_t side = 1000;  // side × side elements

struct Case {
  const char* name;
  io::Format format;
  bool binary;
};

constexpr std::array<Case, 3> cases{{{"vtu-binary", io::Format::Vtu, true},
                                     {"vtu", io::Format::Vtu, false},
                                     {"msh", io::Format::Msh, false}}};

// /dev/null, open for the whole benchmark.
class NullDevice {
 public:
  NullDevice() : fd(::open("/dev/null", O_WRONLY | O_CLOEXEC)) {
    if (fd < 0) {
      throw std::runtime_error("cannot open /dev/null");
    }
  }
  NullDevice(const NullDevice&) = delete;
  NullDevice& operator=(const NullDevice&) = delete;
  NullDevice(NullDevice&&) = delete;
  NullDevice& operator=(NullDevice&&) = delete;
  ~NullDevice() { ::close(fd); }

  [[nodiscard]] int descriptor() const noexcept { return fd; }

 private:
  int fd;
};

void wholeRun(benchmark::State& state) {
  const Case& c = cases.at(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(c.name);
  const std::string size = std::to_string(side);
  std::vector<const char*> arguments{
      "rectmesh-grid",           size.c_str(), size.c_str(), "--format",
      c.binary ? "vtu" : c.name, "-o",         "/dev/null"};
  if (c.binary) {
    arguments.push_back("--binary");
  }
  // The run as users get it, summary and figures included, with the summary sent to /dev/null.
  const NullDevice null;
  const int savedOutput = ::dup(STDOUT_FILENO);
  std::cout.flush();
  ::dup2(null.descriptor(), STDOUT_FILENO);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    const auto commandLine = rectmesh::grid::parseCommandLine(arguments);
    const auto* options = std::get_if<rectmesh::grid::GridOptions>(&commandLine);
    if (options == nullptr || rectmesh::grid::runGrid(*options) != 0) {
      state.SkipWithError("the run failed");
      break;
    }
  }
  ::dup2(savedOutput, STDOUT_FILENO);
  ::close(savedOutput);
}

void writingAlone(benchmark::State& state) {
  const Case& c = cases.at(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(c.name);
  // The program's default box, so that both write the same numbers.
  const rectmesh::Box unitCells{0, 0, side, side};
  rectmesh::ElementMesh<rectmesh::QuadCell> mesh(side, side);
  mesh.generate();
  const std::vector<rectmesh::Point> positions =
      rectmesh::nodePositions(mesh, rectmesh::GridGeometry::uniform(side, side, unitCells));
  const rectmesh::BoundarySets boundary = rectmesh::boundarySets(mesh);
  const io::MeshData data{mesh, positions, &boundary};
  io::WriteOptions options;
  options.binary = c.binary;
  const NullDevice null;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    rectmesh::grid::DescriptorStreamBuffer buffer(null.descriptor());
    std::ostream out(&buffer);
    io::writeMesh(out, c.format, data, options);
  }
}

BENCHMARK(wholeRun)->DenseRange(0, cases.size() - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(writingAlone)->DenseRange(0, cases.size() - 1)->Unit(benchmark::kMillisecond);

// The README's figure: the whole run's time against the writing's.
void printSummary(const rectmesh::bench::RunRecorder& runs, std::ostream& out) {
  out << "\nSummary (10^6 elements)\n\n| format | whole run ms | writing ms | whole run against "
         "writing |\n|---|---|---|---|\n"
      << std::fixed;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    std::string arg = "/";
    arg += std::to_string(k);
    const std::optional<double> whole = runs.seconds("wholeRun" + arg);
    const std::optional<double> writing = runs.seconds("writingAlone" + arg);
    if (!whole || !writing || *writing <= 0.0) {
      continue;
    }
    out << "| " << cases.at(k).name << " | " << std::setprecision(0) << *whole * 1e3 << " | "
        << *writing * 1e3 << " | " << std::setprecision(2) << *whole / *writing << " |\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  return rectmesh::bench::runBenchmarks(argc, argv, "rectmesh_grid_benchmark", printSummary);
}
