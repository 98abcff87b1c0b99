/*
 * Ties RankPart, which itself makes no MPI calls, to a communicator: one function builds the
 * calling rank's part from its rank and the size, the other compares what the ranks own together
 * with the mesh's counts. A failed MPI status becomes a std::runtime_error.
 */
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <rectmesh/mpi/rank_part.hpp>

namespace rectmesh::mpi {

namespace {

// Throws std::runtime_error naming the call and MPI's own words unless status is MPI_SUCCESS.
void require(int status, const char* call) {
  // A failure gets this far only if the error handler in force returns; MPI's default one aborts
  // first.
  if (status == MPI_SUCCESS) {
    return;
  }
  std::array<char, MPI_MAX_ERROR_STRING> text{};
  int length = 0;
  if (MPI_Error_string(status, text.data(), &length) != MPI_SUCCESS) {
    length = 0;
  }
  throw std::runtime_error(
      std::string(call) + " failed: " + std::string(text.data(), static_cast<std::size_t>(length)));
}

}  // namespace

template <std::size_t D>
RankPart<D> rankPart(MPI_Comm comm, const StructuredMesh<D>& mesh, int ghostLayers,
                     Stencil stencil) {
  int rank = 0;
  int size = 0;
  require(MPI_Comm_rank(comm, &rank), "MPI_Comm_rank");
  require(MPI_Comm_size(comm, &size), "MPI_Comm_size");
  return {mesh, rank, size, ghostLayers, stencil};
}

template <std::size_t D>
void checkRankParts(MPI_Comm comm, const RankPart<D>& part) {
  // Ghosts are left out, so a shared node counts once: 3 by 2 quadrilaterals cut along x into 2
  // and 1 columns give 9 + 3 = 12 nodes.
  std::array<std::int64_t, 2> own{part.ownedCellCount(), part.ownedNodeCount()};
  std::array<std::int64_t, 2> sums{};
  // Collective: every rank of comm must call it, and all get the same sums.
  require(MPI_Allreduce(own.data(), sums.data(), 2, MPI_INT64_T, MPI_SUM, comm), "MPI_Allreduce");
  const GlobalNumber elements = part.mesh().elementCount();
  const GlobalNumber nodes = part.mesh().nodeCount();
  if (sums[0] != elements || sums[1] != nodes) {
    throw std::runtime_error("checkRankParts: the ranks own " + std::to_string(sums[0]) +
                             " cells and " + std::to_string(sums[1]) + " nodes of a mesh of " +
                             std::to_string(elements) + " and " + std::to_string(nodes));
  }
}

template RankPart<2> rankPart(MPI_Comm, const StructuredMesh<2>&, int, Stencil);
template RankPart<3> rankPart(MPI_Comm, const StructuredMesh<3>&, int, Stencil);
template void checkRankParts(MPI_Comm, const RankPart<2>&);
template void checkRankParts(MPI_Comm, const RankPart<3>&);

}  // namespace rectmesh::mpi
