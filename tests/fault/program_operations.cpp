// The sweep's runs of rectmesh-grid as a whole: the grid or box described, its files written
// through temporaries by the block pipeline, put in place, the summary.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <rectmesh/io/mesh_format.hpp>

#include "grid_options.hpp"
#include "grid_run.hpp"
#include "sweep_files.hpp"
#include "swept_operation.hpp"

namespace rectmesh::test {
namespace {

namespace fs = std::filesystem;

// Points descriptor target at file for as long as it lives: the program's summary and messages
// go to descriptors 1 and 2 themselves.
class Redirected {
 public:
  Redirected(int target, const fs::path& file)
      // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
      : descriptor(target), saved(::dup(target)), into(::open(file.c_str(), O_WRONLY | O_APPEND)) {
    static_cast<void>(std::fflush(nullptr));
    if (saved < 0 || into < 0 || ::dup2(into, target) < 0) {
      throw std::runtime_error("cannot redirect a descriptor to " + file.string());
    }
  }
  ~Redirected() {
    static_cast<void>(std::fflush(nullptr));
    ::dup2(saved, descriptor);
    ::close(saved);
    ::close(into);
  }
  Redirected(const Redirected&) = delete;
  Redirected& operator=(const Redirected&) = delete;
  Redirected(Redirected&&) = delete;
  Redirected& operator=(Redirected&&) = delete;

 private:
  int descriptor;
  int saved;
  int into;
};

constexpr std::int64_t programSide = 70;

// The files every run writes, one of each format.
const std::vector<std::pair<std::string, io::Format>>& everyFormat() {
  static const std::vector<std::pair<std::string, io::Format>> files{
      {"mesh.vtu", io::Format::Vtu},       {"mesh.vtk", io::Format::Vtk},
      {"mesh.msh", io::Format::Msh},       {"mesh-2.msh", io::Format::Msh2},
      {"mesh.inp", io::Format::Inp},       {"mesh.svg", io::Format::Svg},
      {"mesh.vtkhdf", io::Format::Vtkhdf}, {"mesh.xdmf", io::Format::Xdmf}};
  return files;
}

// rectmesh-grid run with options into folder, which holds two of its files already: a failed
// run must leave them as they were, the others absent, and no temporary; its message names size.
SweptOperation programOperation(std::string name, const fs::path& base, grid::GridOptions options,
                                const std::string& size) {
  const fs::path folder = base / "outputs";
  const fs::path output = base / "standard-output";
  const fs::path errors = base / "standard-error";
  options.outputs.clear();
  for (const auto& [file, format] : everyFormat()) {
    options.outputs.push_back({(folder / file).string(), format});
  }

  SweptOperation operation;
  operation.name = std::move(name);
  operation.prepare = [=] {
    fs::remove_all(base);
    fs::create_directories(folder);
    std::ofstream(folder / "mesh.vtu") << "an old VTU file\n";
    std::ofstream(folder / "mesh.msh") << "an old MSH file\n";
    // Empty, for the run to append to.
    const std::ofstream truncatedOutput(output);
    const std::ofstream truncatedErrors(errors);
  };
  operation.run = [=] {
    int status = 0;
    {
      const Redirected summary(STDOUT_FILENO, output);
      const Redirected messages(STDERR_FILENO, errors);
      status = grid::runGrid(options);
    }
    if (status == 1) {
      throw ProgramExit(status);
    }
    if (status != 0) {
      throw std::runtime_error("rectmesh-grid ended with " + std::to_string(status));
    }
  };
  operation.made = [=] {
    return folderAccount(folder) + "standard output:\n" + contentOf(output) + "standard error:\n" +
           contentOf(errors);
  };
  operation.prepare();
  operation.run();
  operation.completeOutput = operation.made();
  operation.prepare();
  operation.afterFailure = folderAccount(folder) +
                           "standard output:\nstandard error:\nrectmesh-grid: not enough memory "
                           "for a " +
                           size + " mesh\n";
  operation.failure = &typeid(ProgramExit);
  return operation;
}

std::string threadsName(unsigned threads) { return threads == 1 ? "OneThread" : "ThreeThreads"; }

// A rectangle graded along x, every format.
SweptOperation gridOperation(bool binary, unsigned threads) {
  grid::GridOptions options;
  options.rows = programSide;
  options.columns = programSide;
  options.binary = binary;
  options.threads = threads;
  options.gradeX = 1.2;
  return programOperation(
      std::string("Program") + (binary ? "Binary" : "Ascii") + threadsName(threads),
      sweepFolder() / (binary ? "binary-program" : "program"), options, "70 x 70");
}

// A box of rows x columns x layers, graded along every axis and numbered by the narrowest order,
// as its command line reads; every format (one command line cannot name MSH 4.1 and 2.2 both).
SweptOperation boxOperation(bool binary, unsigned threads, std::int64_t rows, std::int64_t columns,
                            std::int64_t layers) {
  const std::string threadCount = std::to_string(threads);
  const std::string rowCount = std::to_string(rows);
  const std::string columnCount = std::to_string(columns);
  const std::string layerCount = std::to_string(layers);
  std::vector<const char*> arguments{"rectmesh-grid",    rowCount.c_str(), columnCount.c_str(),
                                     layerCount.c_str(), "--grade",        "1.2,1,0.8",
                                     "--rule",           "narrowest",      "--threads",
                                     threadCount.c_str()};
  if (binary) {
    arguments.push_back("--binary");
  }
  arguments.push_back("-o");
  arguments.push_back("mesh.vtu");
  const grid::CommandLine line = grid::parseCommandLine(arguments);
  const auto* options = std::get_if<grid::GridOptions>(&line);
  if (options == nullptr) {
    throw std::runtime_error("the box's command line was refused: " +
                             std::get<grid::EarlyExit>(line).standardError);
  }
  std::string name =
      std::string("ProgramBox") + (binary ? "Binary" : "Ascii") + threadsName(threads);
  const fs::path base = sweepFolder() / name;
  return programOperation(std::move(name), base, *options,
                          rowCount + " x " + columnCount + " x " + layerCount);
}

}  // namespace

std::vector<SweptOperation> programOperations() {
  std::vector<SweptOperation> operations;
  operations.push_back(gridOperation(false, 1));
  operations.push_back(gridOperation(true, 3));
  // The small box is one block of every format; the larger one, of more nodes and elements than
  // a text block holds, gives the three threads blocks to share (the text formats' blocks on
  // threads are swept a writer at a time, and a run of them all takes twice as long).
  operations.push_back(boxOperation(false, 1, 2, 3, 2));
  operations.push_back(boxOperation(true, 1, 2, 3, 2));
  operations.push_back(boxOperation(true, 3, 16, 17, 18));
  return operations;
}

}  // namespace rectmesh::test
