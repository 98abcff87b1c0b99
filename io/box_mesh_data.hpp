#pragma once

#include <cstdint>
#include <limits>
#include <span>

#include <rectmesh/elements/hex_cell.hpp>
#include <rectmesh/elements/point.hpp>

namespace rectmesh::io {

/// A box of hexahedra a caller holds numbered its own way (or as StructuredBox::hexahedra()
/// gives it), and where its nodes are: what the writers write as they write a StructuredBox. It
/// refers to both, which must outlive it.
///
/// The cells are in element order, x fastest, then y, then z, so that the elements along each
/// face of the box are known by their place: its six faces are taken from the structure, not
/// given. A face's quadrilaterals are the faces of the elements on it (element k of the bottom
/// face is the k-th of layer order at y low, and so on), their corners taken from the cell's by
/// the hexahedron's face labels (SideFace), so that they point out of the box whenever the cells
/// have positive volume; a face's nodes are those quadrilaterals' corners, each once, in
/// increasing number.
///
/// A box with no layers, rows or columns is an empty mesh, as a rectangle without elements is:
/// no cells, no nodes, no positions.
struct BoxMeshData {
  /// Elements along z, y and x.
  std::int32_t layers = 0;
  std::int32_t rows = 0;
  std::int32_t columns = 0;
  /// layers × rows × columns cells, in element order (x fastest, then y, then z).
  std::span<const HexCell> cells;
  /// Node k at positions[k - 1]: (layers + 1) × (rows + 1) × (columns + 1) of them.
  std::span<const Point3> positions;

  /// (layers + 1) × (rows + 1) × (columns + 1); 0 for a box without elements, and the largest
  /// std::int64_t for one whose count is beyond it. Only meaningful for sizes checkBoxMeshData
  /// takes.
  [[nodiscard]] std::int64_t nodeCount() const noexcept {
    if (layers <= 0 || rows <= 0 || columns <= 0) {
      return 0;
    }
    // Each factor is at most 2^31: the plane fits, the box may not.
    const std::int64_t plane = (std::int64_t{rows} + 1) * (std::int64_t{columns} + 1);
    std::int64_t nodes = 0;
    if (__builtin_mul_overflow(plane, std::int64_t{layers} + 1, &nodes)) {
      return std::numeric_limits<std::int64_t>::max();
    }
    return nodes;
  }
};

/// Throws std::invalid_argument, saying what is wrong and where, unless data fits together well
/// enough for every writer to write it without reading outside it and with every cell of
/// positive volume, as each writer promises:
/// - sizes not negative, a node count within 32-bit node numbers, layers × rows × columns cells;
/// - a position for every node, each finite;
/// - every cell's node numbers in 1 .. nodeCount, none listed twice in one cell;
/// - every cell's Jacobian positive at each of its eight corners (the triple product of its three
///   edges there, in HexCell's order): an inverted, flat or folded hexahedron is refused;
/// - the cells in element order, so that the faces taken from it are the box's outer faces: cell
///   (i, j, k) has its corners at the grid points (i, j, k) .. (i + 1, j + 1, k + 1), sharing
///   them with its neighbours, one node at each grid point and each node at one (a cell out of
///   place, or a box closed on itself, is refused naming the cell and the one it disagrees with).
/// It reads each cell and its corners' positions once, and holds a node number and a bit a node
/// while it checks the order.
void checkBoxMeshData(const BoxMeshData& data);

}  // namespace rectmesh::io
