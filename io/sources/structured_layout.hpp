#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/io/sources/structured_partition.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

namespace rectmesh::io {

/// Numbers laid out over a block of indices along x, y and z: the number at (i, j, k) is base +
/// i strides[0] + j strides[1] + k strides[2], for i < counts[0], j < counts[1], k < counts[2].
/// The axes nest as a structured mesh's numbering does: ordered by their stride, all the numbers
/// of one step of an axis lie below those of the next, so the numbers are distinct.
struct NumberLattice {
  GlobalNumber base = 1;
  std::array<std::uint64_t, 3> strides{1, 1, 1};
  std::array<std::uint64_t, 3> counts{1, 1, 1};
};

/// What a described source (a grid, a box, or a piece of either) is in arithmetic: where its
/// nodes lie and how it numbers them and its elements, from which the size of a file follows
/// without a pass over the nodes or the elements (fileSize).
struct StructuredLayout {
  /// The lines of x, y and z; z is null in the plane.
  std::array<const AxisLines*, 3> lines{};
  /// The line of the source's first node along each axis.
  std::array<std::int64_t, 3> firstLine{};
  /// The source's own node numbers, with counts its nodes along each axis (one along z in the
  /// plane).
  NumberLattice nodes;
  /// The numbers a file gives the nodes: the source's own, or a piece's in the whole mesh.
  NumberLattice fileNodes;
  /// The same for the elements, whose own numbers run along x first, then y, then z.
  NumberLattice fileElements;
};

/// The layout of block of mesh (the whole mesh, or one piece of it), numbered as StructuredPiece
/// numbers it.
template <std::size_t D>
[[nodiscard]] StructuredLayout layoutOf(const StructuredMesh<D>& mesh,
                                        const StructuredBlock<D>& block);

extern template StructuredLayout layoutOf<2>(const StructuredMesh<2>&, const StructuredBlock<2>&);
extern template StructuredLayout layoutOf<3>(const StructuredMesh<3>&, const StructuredBlock<3>&);

}  // namespace rectmesh::io
