// rectmesh-grid: makes one structured mesh from the command line and writes it.

#include <csignal>
#include <iostream>
#include <span>
#include <variant>

#include "grid_options.hpp"
#include "grid_ranks.hpp"
#include "grid_run.hpp"
#include "launcher.hpp"
#include "temporary_cleanup.hpp"

int main(int argc, char* argv[]) {
  // A reader that has gone away, or a file size limit reached, is a failed write to report, not
  // a reason to die silently and leave a temporary.
  static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
  static_cast<void>(std::signal(SIGXFSZ, SIG_IGN));
  // Before anything can create a file, so that no signal ever finds one it does not know of.
  rectmesh::grid::installCleanupHandlers();
  const rectmesh::grid::LaunchedRank launched = rectmesh::grid::launchedRank();
  const rectmesh::grid::CommandLine commandLine = rectmesh::grid::parseLaunchedCommandLine(
      std::span<const char* const>(argv, static_cast<std::size_t>(argc)), launched.size);
  if (const auto* early = std::get_if<rectmesh::grid::EarlyExit>(&commandLine)) {
    // Every rank of a launched run parses the same command line: rank 0 answers it. The others
    // end quietly with success, for a launcher ends the whole run as soon as one rank fails,
    // and rank 0's message would then be lost; its status is the run's.
    if (launched.rank != 0) {
      return 0;
    }
    std::cout << early->standardOutput << std::flush;
    std::cerr << early->standardError << std::flush;
    if (!std::cout) {
      std::cerr << "rectmesh-grid: standard output: cannot write" << std::endl;
      return 1;
    }
    return early->status;
  }
  // Not an early exit: the options.
  const auto& options = *std::get_if<rectmesh::grid::GridOptions>(&commandLine);
  if (launched.launched) {
    return rectmesh::grid::runGridOnRanks(options, launched, argc, argv);
  }
  return rectmesh::grid::runGrid(options);
}
