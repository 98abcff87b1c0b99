#pragma once

// MPI's C interface, without the C++ bindings of old MPI versions (withdrawn from the standard,
// and not warning-free).
#ifndef OMPI_SKIP_MPICXX
#define OMPI_SKIP_MPICXX 1
#endif
#ifndef MPICH_SKIP_MPICXX
#define MPICH_SKIP_MPICXX 1
#endif
#include <mpi.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/elements/point.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

namespace rectmesh::mpi {

/// Which cells are within ghostLayers of a rank's own: Box counts layers of cells that share a
/// node (a cell is within K layers when it is at most K grid boxes away along every axis), Star
/// layers of cells that share a face (at most K grid boxes away summed over the axes). Cells of
/// triangles and tetrahedra go with their grid box, as they are owned.
enum class Stencil : std::uint8_t { Box, Star };

/// One rank's part of a StructuredMesh<D> cut among `size` ranks, worked out from the rank, the
/// size and the mesh alone: nothing is communicated, and every rank's part fits the others'.
///
/// - Owned cells: the grid boxes (with all their cells) of block `rank` of the Cartesian cut with
///   the least cut, the one `--parts` and writePieceSet use: ranksAlong(a) blocks along each axis
///   a, the blocks along an axis of equal width or one box wider (the wider first), ranks counted
///   x fastest, then y, then z. Any size that fits the mesh, primes included.
/// - Ghost cells: the cells within ghostLayers() of the owned ones under stencil(), not owned.
/// - Local cells: the owned ones in increasing global number, then the ghosts in increasing
///   global number; cellNumbers() maps each to its number in the whole mesh.
/// - Local nodes: every node of a local cell, those the rank owns first, then the others, each
///   run in increasing global number; nodeNumbers() maps each to the mesh's number.
/// - Owners: a node belongs to the lowest rank whose owned cells touch it. Along each axis that is
///   the first block whose extent holds the node, so the nodes a rank owns are a box of the
///   lattice too: all its owned cells' nodes but those on its lower faces below which another
///   rank's cells lie.
///
/// All numbers are the mesh's own (StructuredMesh's, 64-bit), whatever its cell type and axis
/// order. Local indices are from 0.
template <std::size_t D>
class RankPart {
 public:
  using Index = std::array<std::int64_t, D>;

  /// Throws std::invalid_argument, naming the value, for a size below 1, a rank outside 0 ..
  /// size - 1, ghost layers below 0, or a size the mesh cannot be cut into (more ranks than grid
  /// boxes, or no factoring of size whose blocks along each axis fit its boxes: 7 ranks on a 3 ×
  /// 3 grid). Every rank of a communicator throws the same for the same mesh and size.
  RankPart(const StructuredMesh<D>& mesh, int rank, int size, int ghostLayers = 0,
           Stencil stencil = Stencil::Box);

  [[nodiscard]] const StructuredMesh<D>& mesh() const noexcept { return whole; }
  [[nodiscard]] int rank() const noexcept { return ownRank; }
  [[nodiscard]] int size() const noexcept { return rankCount; }
  [[nodiscard]] int ghostLayers() const noexcept { return layers; }
  [[nodiscard]] Stencil stencil() const noexcept { return shape; }

  /// Blocks of ranks along each axis (their product size()), and this rank's place among them.
  [[nodiscard]] const Index& ranksAlong() const noexcept { return blocks; }
  [[nodiscard]] const Index& rankIndex() const noexcept { return place; }

  /// The owned grid boxes: count[a] from first[a] along each axis, from 0 at the lowest corner.
  [[nodiscard]] const Index& ownedFirst() const noexcept { return owned.first; }
  [[nodiscard]] const Index& ownedCount() const noexcept { return owned.count; }
  /// The grid boxes of the local cells' bounding block: the owned ones grown by the ghost layers
  /// on each side, within the mesh.
  [[nodiscard]] const Index& localFirst() const noexcept { return local.first; }
  [[nodiscard]] const Index& localCount() const noexcept { return local.count; }

  /// Owned and local cells (owned and ghost), of the mesh's cell type.
  [[nodiscard]] std::int64_t ownedCellCount() const noexcept { return ownedCells; }
  [[nodiscard]] std::int64_t cellCount() const noexcept {
    return static_cast<std::int64_t>(cells.size());
  }
  /// Each local cell's number in the mesh (from 1): the local-to-global map of the cells.
  [[nodiscard]] std::span<const GlobalNumber> cellNumbers() const noexcept { return cells; }
  /// Each local cell's owner rank: rank() for the first ownedCellCount().
  [[nodiscard]] std::span<const int> cellOwners() const noexcept { return cellRanks; }
  /// The local nodes of each local cell, cellInfo(mesh().cellType()).nodes a cell in the mesh's
  /// (VTK's) order: cell c's node k is the mesh's node nodeNumbers()[cellNodes()[c n + k]].
  [[nodiscard]] std::span<const std::int64_t> cellNodes() const noexcept { return corners; }

  /// Owned and local nodes.
  [[nodiscard]] std::int64_t ownedNodeCount() const noexcept { return ownedNodes; }
  [[nodiscard]] std::int64_t nodeCount() const noexcept {
    return static_cast<std::int64_t>(nodes.size());
  }
  /// Each local node's number in the mesh (from 1): the local-to-global map of the nodes.
  [[nodiscard]] std::span<const GlobalNumber> nodeNumbers() const noexcept { return nodes; }
  /// Each local node's owner rank: rank() for the first ownedNodeCount().
  [[nodiscard]] std::span<const int> nodeOwners() const noexcept { return nodeRanks; }
  /// Each local node's position, the mesh's own doubles (z = 0 in the plane).
  [[nodiscard]] std::span<const Point3> nodePositions() const noexcept { return positions; }
  /// Each local node's number (from 0) in the numbering that gives every rank a contiguous run
  /// of the nodes it owns, rank 0's first, each run in increasing global number: the rows a
  /// solver such as PETSc wants. This rank's run starts at firstRankNode().
  [[nodiscard]] std::span<const std::int64_t> rankNodeNumbers() const noexcept {
    return rankOrdered;
  }
  [[nodiscard]] std::int64_t firstRankNode() const noexcept { return rankNodeStart; }

  /// The local node of the mesh's node `node`; -1 when it is no local node.
  [[nodiscard]] std::int64_t localNode(GlobalNumber node) const noexcept;

  /// The other ranks whose owned cells share a node with this rank's, or hold one of its ghosts
  /// or one of whose ghosts this rank holds, in increasing order: the relation is symmetric.
  [[nodiscard]] std::span<const int> neighbours() const noexcept { return near; }

  /// The faces of the owned cells on side (see SideFace), in the order StructuredMesh::sideFaces
  /// gives them; none when the owned block is not on that side. A value that is no side of
  /// sidesOf(D) is refused with std::invalid_argument naming it.
  [[nodiscard]] std::vector<SideFace> sideFaces(Side side) const;

 private:
  // Leaves the numbers it makes uninitialised: the part writes every one it keeps, so that
  // making its arrays costs one pass over them, not two.
  template <typename T>
  struct Uninitialised : std::allocator<T> {
    Uninitialised() = default;
    template <typename U>
    explicit Uninitialised(const Uninitialised<U>& /*other*/) noexcept {}
    template <typename U>
    struct rebind {
      using other = Uninitialised<U>;
    };
    template <typename U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
      ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Arguments>
    void construct(U* at, Arguments&&... arguments) {
      ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }
  };
  template <typename T>
  using Numbers = std::vector<T, Uninitialised<T>>;

  struct Block {
    Index first{};
    Index count{};
  };

  StructuredMesh<D> whole;
  int ownRank = 0;
  int rankCount = 1;
  int layers = 0;
  Stencil shape = Stencil::Box;
  Index blocks{};
  Index place{};
  Block owned;
  Block local;
  std::int64_t ownedCells = 0;
  Numbers<GlobalNumber> cells;
  Numbers<int> cellRanks;
  Numbers<std::int64_t> corners;
  std::int64_t ownedNodes = 0;
  Numbers<GlobalNumber> nodes;
  Numbers<int> nodeRanks;
  std::vector<Point3> positions;
  Numbers<std::int64_t> rankOrdered;
  std::int64_t rankNodeStart = 0;
  // The local node at each point of the local block's lattice, x fastest; -1 where none.
  Numbers<std::int64_t> pointNodes;
  std::vector<int> near;
};

extern template class RankPart<2>;
extern template class RankPart<3>;

/// This process's part of mesh among the ranks of comm: RankPart(mesh, its rank, comm's size,
/// ghostLayers, stencil). Asks MPI only for the rank and the size, which communicates nothing.
/// Throws as RankPart does, on every rank alike, and std::runtime_error when MPI fails.
template <std::size_t D>
[[nodiscard]] RankPart<D> rankPart(MPI_Comm comm, const StructuredMesh<D>& mesh,
                                   int ghostLayers = 0, Stencil stencil = Stencil::Box);

/// Checks that the parts of comm's ranks make up the mesh: one MPI_Allreduce (a sum of each
/// rank's owned cells and owned nodes), which every rank must call. Throws std::runtime_error on
/// every rank, naming the sums, when they are not the mesh's element and node counts (parts of
/// different meshes or sizes), or when MPI fails.
template <std::size_t D>
void checkRankParts(MPI_Comm comm, const RankPart<D>& part);

}  // namespace rectmesh::mpi
