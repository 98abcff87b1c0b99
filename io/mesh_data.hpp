#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>

#include <rectmesh/elements/hex_cell.hpp>
#include <rectmesh/elements/point.hpp>
#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/element_mesh.hpp>

namespace rectmesh::io {

/// The cells of a stored mesh of D dimensions: quadrilaterals in the plane, hexahedra in a box.
template <std::size_t D>
using StoredCell = std::conditional_t<D == 2, QuadCell, HexCell>;
/// Where a node of a stored mesh of D dimensions is.
template <std::size_t D>
using StoredPoint = std::conditional_t<D == 2, Point, Point3>;

/// A mesh a caller holds of D dimensions (2: quadrilaterals, 3: hexahedra), numbered its own way,
/// and where its nodes are: what every writer writes as it writes the StructuredMesh<D> it may
/// have been materialized from. It refers to its cells, positions and sets, which must outlive it.
///
/// The cells are in element order, x fastest, then y (then z), so that the elements along each
/// side are known by their places. A box's six faces are taken from that structure: a face's
/// quadrilaterals are the faces of the elements on it (element k of the bottom face is the k-th
/// of layer order at y low, and so on), their corners taken from the cell's by the hexahedron's
/// face labels (SideFace), so that they point out of the box whenever the cells have positive
/// volume; a face's nodes are those quadrilaterals' corners, each once, in increasing number. A
/// rectangle's sides are the caller's (boundarySets gives them), checked against that structure.
///
/// A mesh with no elements along an axis is an empty mesh: no cells, no nodes, no positions.
template <std::size_t D>
struct MeshData {
  static_assert(D == 2 || D == 3, "a stored mesh is of the plane or a box");

  /// Elements along x, y (and z): columns, rows (and layers).
  std::array<std::int32_t, D> shape{};
  /// The product of shape's cells, in element order (x fastest, then y, then z).
  std::span<const StoredCell<D>> cells;
  /// Node k at positions[k - 1]: the product of shape's counts each plus one of them.
  std::span<const StoredPoint<D>> positions;
  /// The rectangle's sides (as boundarySets gives them); may be null for the formats whose files
  /// hold no sides (see holdsSides). A box's are taken from its structure: null.
  const BoundarySets* boundary = nullptr;

  /// The product of shape; 0 when one is not positive, and the largest std::int64_t for a box
  /// whose count is beyond it (three counts of up to 2^31 - 1 each).
  [[nodiscard]] std::int64_t elementCount() const noexcept {
    std::int64_t elements = 1;
    for (const std::int32_t along : shape) {
      if (along <= 0) {
        return 0;
      }
      if (__builtin_mul_overflow(elements, std::int64_t{along}, &elements)) {
        return std::numeric_limits<std::int64_t>::max();
      }
    }
    return elements;
  }

  /// The product of shape's counts each plus one; 0 for a mesh without elements, and the largest
  /// std::int64_t for one whose count is beyond it. Only meaningful for sizes checkMeshData takes.
  [[nodiscard]] std::int64_t nodeCount() const noexcept {
    if (elementCount() == 0) {
      return 0;
    }
    std::int64_t nodes = 1;
    for (const std::int32_t along : shape) {
      // Each factor is at most 2^31: the plane fits, the box may not.
      if (__builtin_mul_overflow(nodes, std::int64_t{along} + 1, &nodes)) {
        return std::numeric_limits<std::int64_t>::max();
      }
    }
    return nodes;
  }
};

/// A mesh of quadrilaterals with its positions and sides as MeshData, referring to all three:
/// what a caller writes in one call, writeMesh(out, format, meshData(mesh, positions, &sets)).
[[nodiscard]] inline MeshData<2> meshData(const ElementMesh<QuadCell>& mesh,
                                          std::span<const Point> positions,
                                          const BoundarySets* boundary = nullptr) noexcept {
  return {{mesh.columns(), mesh.rows()}, mesh.elements(), positions, boundary};
}

/// Throws std::invalid_argument, saying what is wrong and where ("mesh data: ..." in the plane,
/// "box mesh data: ..." for a box), unless data fits together well enough for any writer to write
/// it in format without reading outside it:
/// - sizes not negative, a node count within 32-bit node numbers, as many cells as shape gives;
/// - a position for every node, each finite (no NaN or infinity);
/// - every cell's node numbers in 1 .. nodeCount, none listed twice in one cell;
/// - of a box, every cell's Jacobian positive at each of its eight corners (the triple product of
///   its three edges there, in HexCell's order): an inverted, flat or folded hexahedron is
///   refused; and no boundary sets, its faces being taken from the structure;
/// - of a rectangle, boundary sets unless the format holds no sides, and when given, exactly the
///   mesh's sides: the outer edges of its border elements in boundarySets' order, and their ends
///   as nodes;
/// - whenever sides are taken from the structure (a box, a rectangle with sets), the cells in
///   element order: cell (i, j, k) has its corners at the grid points (i, j, k) .. (i + 1, j + 1,
///   k + 1), sharing them with its neighbours, one node at each grid point and each node at one
///   (a cell out of place, or a mesh closed on itself, is refused naming the cell and the one it
///   disagrees with).
/// It reads each cell and each position once (a box's corners' positions once more), a
/// rectangle's sides once more and its border elements beyond that, holding a node number a node
/// and a bit a node while it checks the order.
template <std::size_t D>
void checkMeshData(const MeshData<D>& data, Format format);

extern template void checkMeshData<2>(const MeshData<2>& data, Format format);
extern template void checkMeshData<3>(const MeshData<3>& data, Format format);

}  // namespace rectmesh::io
