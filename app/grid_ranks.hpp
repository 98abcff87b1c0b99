#pragma once

#include "grid_options.hpp"
#include "launcher.hpp"

namespace rectmesh::grid {

/// Runs the options as one of the processes a launcher started (launched.launched): MPI is
/// started and ended here, every rank builds the mesh, the ranks write each streamed file
/// together, and rank 0 alone checks and commits the outputs, writes what cannot be shared and
/// prints the summary. Returns the exit status, the same on every rank: runGrid's. A program
/// built without MPI runs alone in a launched run of one process, and refuses a larger one.
[[nodiscard]] int runGridOnRanks(const GridOptions& options, LaunchedRank launched, int& argc,
                                 char**& argv) noexcept;

}  // namespace rectmesh::grid
