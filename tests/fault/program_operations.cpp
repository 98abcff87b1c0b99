// The sweep's run of rectmesh-grid as a whole: the grid described, its files written through
// temporaries by the block pipeline, put in place, the summary.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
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

// rectmesh-grid writing every format into a folder where two of the files are already there: a
// failed run must leave them as they were, the others absent, and no temporary.
SweptOperation programOperation(bool binary, unsigned threads) {
  const fs::path base = sweepFolder() / (binary ? "binary-program" : "program");
  const fs::path folder = base / "outputs";
  const fs::path output = base / "standard-output";
  const fs::path errors = base / "standard-error";
  grid::GridOptions options;
  options.rows = programSide;
  options.columns = programSide;
  options.binary = binary;
  options.threads = threads;
  options.gradeX = 1.2;
  for (const auto& [name, format] :
       std::vector<std::pair<std::string, io::Format>>{{"mesh.vtu", io::Format::Vtu},
                                                       {"mesh.vtk", io::Format::Vtk},
                                                       {"mesh.msh", io::Format::Msh},
                                                       {"mesh-2.msh", io::Format::Msh2},
                                                       {"mesh.inp", io::Format::Inp},
                                                       {"mesh.svg", io::Format::Svg}}) {
    options.outputs.push_back({(folder / name).string(), format});
  }

  SweptOperation operation;
  operation.name = std::string("Program") + (binary ? "Binary" : "Ascii") +
                   (threads == 1 ? "OneThread" : "ThreeThreads");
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
                           "for a 70 x 70 mesh\n";
  operation.failure = &typeid(ProgramExit);
  return operation;
}

}  // namespace

std::vector<SweptOperation> programOperations() {
  std::vector<SweptOperation> operations;
  operations.push_back(programOperation(false, 1));
  operations.push_back(programOperation(true, 3));
  return operations;
}

}  // namespace rectmesh::test
