/*
 * Cuts a box of elements into a given number of blocks and says which elements each block holds.
 * The constructor rejects counts below 1 and boxes too large to count, then keeps the three block
 * counts found for x, y and z. A piece number is later split into a place along each axis, and
 * each axis yields its own first element and length.
 */
#include <rectmesh/io/box_partition.hpp>

#include <array>
#include <stdexcept>
#include <string>

#include "axis_partition.hpp"

namespace rectmesh::io {

namespace {

std::string boxText(std::int64_t layers, std::int64_t rows, std::int64_t columns) {
  return "a box of " + std::to_string(layers) + " layers, " + std::to_string(rows) + " rows and " +
         std::to_string(columns) + " columns";
}

}  // namespace

BoxPartition::BoxPartition(std::int64_t layers, std::int64_t rows, std::int64_t columns,
                           std::int64_t pieces)
    : boxLayers(layers), boxRows(rows), boxColumns(columns) {
  const std::string pieceText = std::to_string(pieces) + " pieces";
  if (layers < 1 || rows < 1 || columns < 1 || pieces < 1) {
    throw std::invalid_argument("BoxPartition: " + pieceText + " of " +
                                boxText(layers, rows, columns) +
                                ": every count must be at least 1");
  }
  // The product is computed just to prove that it fits, before the cut is searched for.
  std::int64_t elements = 0;
  if (__builtin_mul_overflow(layers, rows, &elements) ||
      __builtin_mul_overflow(elements, columns, &elements)) {
    throw std::invalid_argument("BoxPartition: the elements of " + boxText(layers, rows, columns) +
                                " do not fit a 64-bit number");
  }
  // Lengths go in as x, y, z and the block counts come back in that order, the reverse of the
  // constructor's parameters.
  const std::array<std::int64_t, 3> lengths{columns, rows, layers};
  std::array<std::int64_t, 3> blocks{};
  if (!detail::leastCut(lengths, pieces, blocks)) {
    throw std::invalid_argument("BoxPartition: " + pieceText +
                                " are no blocks along x, y and z of " +
                                boxText(layers, rows, columns));
  }
  across = blocks[0];
  up = blocks[1];
  deep = blocks[2];
}

BoxBlock BoxPartition::block(std::int64_t piece) const {
  if (piece < 0 || piece >= pieces()) {
    throw std::out_of_range("BoxPartition::block: piece " + std::to_string(piece) +
                            " is outside 0 .. " + std::to_string(pieces() - 1));
  }
  // With 2 x 2 x 2 blocks, piece 5 is at 5 % 2 = 1 along x, 5 / 2 % 2 = 0 along y and 5 / 4 = 1
  // along z.
  const detail::AxisPart x = detail::axisPart(boxColumns, across, piece % across);
  const detail::AxisPart y = detail::axisPart(boxRows, up, piece / across % up);
  const detail::AxisPart z = detail::axisPart(boxLayers, deep, piece / (across * up));
  return {.firstLayer = z.first,
          .layers = z.cells,
          .firstRow = y.first,
          .rows = y.cells,
          .firstColumn = x.first,
          .columns = x.cells};
}

}  // namespace rectmesh::io
