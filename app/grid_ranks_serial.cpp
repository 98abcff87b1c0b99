// The program built without MPI: a launched run of one process is a run like any other.

#include <iostream>

#include "grid_ranks.hpp"
#include "grid_run.hpp"

namespace rectmesh::grid {

int runGridOnRanks(const GridOptions& options, LaunchedRank launched, int& /*argc*/,
                   char**& /*argv*/) noexcept {
  if (launched.size == 1) {
    return runGrid(options);
  }
  if (launched.rank == 0) {
    std::cerr << "rectmesh-grid: built without MPI, it cannot write with " << launched.size
              << " processes: run it without a launcher" << std::endl;
  }
  return 1;
}

}  // namespace rectmesh::grid
