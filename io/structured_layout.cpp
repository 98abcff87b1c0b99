#include <rectmesh/io/structured_layout.hpp>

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

std::uint64_t count(std::int64_t value) noexcept { return static_cast<std::uint64_t>(value); }

}  // namespace

StructuredLayout layoutOf(const StructuredGrid& grid, const GridBlock& block) {
  const bool alongX = grid.rule() == NumberingRule::Rows;
  return layoutOf(
      {&grid.xLines(), &grid.yLines(), nullptr},
      alongX ? std::array<std::size_t, 3>{0, 1, 2} : std::array<std::size_t, 3>{1, 0, 2},
      {count(grid.columns()), count(grid.rows()), 1},
      {count(block.firstColumn), count(block.firstRow), 0},
      {count(block.columns), count(block.rows), 1});
}

StructuredLayout layoutOf(const StructuredBox& box, const BoxBlock& block) {
  return layoutOf({&box.xLines(), &box.yLines(), &box.zLines()}, axisOrderAxes(box.order()),
                  {count(box.columns()), count(box.rows()), count(box.layers())},
                  {count(block.firstColumn), count(block.firstRow), count(block.firstLayer)},
                  {count(block.columns), count(block.rows), count(block.layers)});
}

}  // namespace rectmesh::io
