/*
 * Cuts a grid of elements into rows and columns of blocks and works out the block a piece number
 * stands for. The constructor checks the counts and leaves the choice of shape to
 * detail::leastCut; block() then splits each axis on its own with detail::axisPart, so no list of
 * blocks is kept.
 */
#include <rectmesh/io/grid_partition.hpp>

#include <array>
#include <stdexcept>
#include <string>

#include "axis_partition.hpp"

namespace rectmesh::io {

namespace {

std::string shapeText(std::int64_t rows, std::int64_t columns) {
  return std::to_string(rows) + " x " + std::to_string(columns);
}

}  // namespace

GridPartition::GridPartition(std::int64_t rows, std::int64_t columns, std::int64_t pieces)
    : gridRows(rows), gridColumns(columns) {
  if (rows < 1 || columns < 1 || pieces < 1) {
    throw std::invalid_argument("GridPartition: " + std::to_string(pieces) + " pieces of a " +
                                shapeText(rows, columns) + " grid: every count must be at least 1");
  }
  // The x axis goes first, so blocks[0] is read back as across and blocks[1] as up.
  const std::array<std::int64_t, 2> lengths{columns, rows};
  std::array<std::int64_t, 2> blocks{};
  if (!detail::leastCut(lengths, pieces, blocks)) {
    throw std::invalid_argument("GridPartition: " + std::to_string(pieces) +
                                " pieces are no columns and rows of blocks of a " +
                                shapeText(rows, columns) + " grid");
  }
  across = blocks[0];
  up = blocks[1];
}

GridBlock GridPartition::block(std::int64_t piece) const {
  if (piece < 0 || piece >= pieces()) {
    throw std::out_of_range("GridPartition::block: piece " + std::to_string(piece) +
                            " is outside 0 .. " + std::to_string(pieces() - 1));
  }
  // With across = 3, piece 7 is block column 7 % 3 = 1 of block row 7 / 3 = 2.
  const detail::AxisPart x = detail::axisPart(gridColumns, across, piece % across);
  const detail::AxisPart y = detail::axisPart(gridRows, up, piece / across);
  return {.firstRow = y.first, .rows = y.cells, .firstColumn = x.first, .columns = x.cells};
}

}  // namespace rectmesh::io
