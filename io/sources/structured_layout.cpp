#include <rectmesh/io/sources/structured_layout.hpp>

#include <cstddef>

#include <rectmesh/mesh/axis_order.hpp>

namespace rectmesh::io {

namespace {

using Counts = std::array<std::uint64_t, 3>;

// Strides of nodes numbered along axes, the fastest first, with nodes[a] of them along axis a.
Counts stridesAlong(const std::array<std::size_t, 3>& axes, const Counts& nodes) noexcept {
  Counts strides{};
  std::uint64_t stride = 1;
  for (const std::size_t axis : axes) {
    strides.at(axis) = stride;
    stride *= nodes.at(axis);
  }
  return strides;
}

// Elements along x first, then y, then z, of a mesh of cells[a] of them along axis a.
Counts elementStrides(const Counts& cells) noexcept { return {1, cells[0], cells[0] * cells[1]}; }

GlobalNumber numberAt(const NumberLattice& lattice, const Counts& at) noexcept {
  GlobalNumber number = lattice.base;
  for (std::size_t axis = 0; axis < at.size(); ++axis) {
    number += static_cast<GlobalNumber>(at.at(axis) * lattice.strides.at(axis));
  }
  return number;
}

// The layout of the block of cells[a] elements from first[a] along each axis of a mesh of whole[a]
// elements, its nodes numbered along axes, lines[a] each axis's lines (lines[2] null and
// whole[2] 1 in the plane, where the nodes along z are one).
StructuredLayout layoutOf(const std::array<const AxisLines*, 3>& lines,
                          const std::array<std::size_t, 3>& axes, const Counts& whole,
                          const Counts& first, const Counts& cells) {
  const bool plane = lines[2] == nullptr;
  const auto nodesOf = [plane](const Counts& elements) {
    return Counts{elements[0] + 1, elements[1] + 1, plane ? 1 : elements[2] + 1};
  };
  StructuredLayout layout;
  layout.lines = lines;
  for (std::size_t axis = 0; axis < first.size(); ++axis) {
    layout.firstLine.at(axis) = static_cast<std::int64_t>(first.at(axis));
  }
  const Counts pieceNodes = nodesOf(cells);
  layout.nodes = {1, stridesAlong(axes, pieceNodes), pieceNodes};
  const NumberLattice wholeNodes{1, stridesAlong(axes, nodesOf(whole)), nodesOf(whole)};
  layout.fileNodes = {numberAt(wholeNodes, first), wholeNodes.strides, pieceNodes};
  const NumberLattice wholeElements{1, elementStrides(whole), whole};
  layout.fileElements = {numberAt(wholeElements, first), wholeElements.strides, cells};
  return layout;
}

}  // namespace

template <std::size_t D>
StructuredLayout layoutOf(const StructuredMesh<D>& mesh, const StructuredBlock<D>& block) {
  // The plane as a box one node deep along z, its z lines none.
  std::array<const AxisLines*, 3> lines{};
  std::array<std::size_t, 3> axes{0, 1, 2};
  Counts whole{1, 1, 1};
  Counts first{};
  Counts cells{1, 1, 1};
  const std::array<std::size_t, D> order = axisOrderAxes<D>(mesh.order());
  for (std::size_t axis = 0; axis < D; ++axis) {
    lines.at(axis) = &mesh.lines(axis);
    axes.at(axis) = order.at(axis);
    whole.at(axis) = static_cast<std::uint64_t>(mesh.cells(axis));
    first.at(axis) = static_cast<std::uint64_t>(block.first.at(axis));
    cells.at(axis) = static_cast<std::uint64_t>(block.count.at(axis));
  }
  return layoutOf(lines, axes, whole, first, cells);
}

template StructuredLayout layoutOf<2>(const StructuredMesh<2>&, const StructuredBlock<2>&);
template StructuredLayout layoutOf<3>(const StructuredMesh<3>&, const StructuredBlock<3>&);

}  // namespace rectmesh::io
