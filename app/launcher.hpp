#pragma once

// What a parallel launcher (mpirun, mpiexec, srun) tells a process it starts, read from the
// environment it gives it, so that MPI is started only in a process that a launcher started:
// MPI's own start-up takes a large part of a second, which a run from the shell never pays.

namespace rectmesh::grid {

/// Where this process stands in a launched run: rank 0 of 1 when no launcher started it.
struct LaunchedRank {
  int rank = 0;
  int size = 1;
  bool launched = false;
};

/// Reads Open MPI's, PMIx's and PMI's (MPICH's Hydra, srun) variables; those a singleton MPI
/// process (started without a launcher) leaves to its children do not count.
[[nodiscard]] LaunchedRank launchedRank() noexcept;

}  // namespace rectmesh::grid
