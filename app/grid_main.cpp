// rectmesh-grid: makes one structured mesh from the command line and writes it.

#include <csignal>
#include <iostream>
#include <span>
#include <variant>

#include "grid_options.hpp"
#include "grid_run.hpp"

int main(int argc, char* argv[]) {
  // A reader that has gone away is a failed write to report, not a reason to die silently.
  static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
  const rectmesh::grid::CommandLine commandLine = rectmesh::grid::parseCommandLine(
      std::span<const char* const>(argv, static_cast<std::size_t>(argc)));
  if (const auto* early = std::get_if<rectmesh::grid::EarlyExit>(&commandLine)) {
    std::cout << early->standardOutput << std::flush;
    std::cerr << early->standardError << std::flush;
    if (!std::cout) {
      std::cerr << "rectmesh-grid: standard output: cannot write" << std::endl;
      return 1;
    }
    return early->status;
  }
  return rectmesh::grid::runGrid(std::get<rectmesh::grid::GridOptions>(commandLine));
}
