#include <rectmesh/io/grid_partition.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace rectmesh::io {

namespace {

// The start of part `part` of `parts` near-equal parts of `length` cells, the longer ones first;
// written without part × length, which could overflow.
std::int64_t partStart(std::int64_t length, std::int64_t parts, std::int64_t part) noexcept {
  return part * (length / parts) + std::min(part, length % parts);
}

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
  // Every factor pair, each way round; the divisors up to the square root find them all.
  bool found = false;
  // (cut length, across); each term of the length is below rows × columns, so their sum fits 64
  // unsigned bits.
  std::pair<std::uint64_t, std::int64_t> best;
  const auto consider = [&](std::int64_t blocksAcross, std::int64_t blocksUp) {
    if (blocksAcross > columns || blocksUp > rows) {
      return;
    }
    const std::pair<std::uint64_t, std::int64_t> cost{
        static_cast<std::uint64_t>((blocksAcross - 1) * rows) +
            static_cast<std::uint64_t>((blocksUp - 1) * columns),
        blocksAcross};
    if (!found || cost < best) {
      found = true;
      best = cost;
      across = blocksAcross;
      up = blocksUp;
    }
  };
  for (std::int64_t divisor = 1; divisor <= pieces / divisor; ++divisor) {
    if (pieces % divisor == 0) {
      consider(divisor, pieces / divisor);
      consider(pieces / divisor, divisor);
    }
  }
  if (!found) {
    throw std::invalid_argument("GridPartition: " + std::to_string(pieces) +
                                " pieces are no columns and rows of blocks of a " +
                                shapeText(rows, columns) + " grid");
  }
}

GridBlock GridPartition::block(std::int64_t piece) const {
  if (piece < 0 || piece >= pieces()) {
    throw std::out_of_range("GridPartition::block: piece " + std::to_string(piece) +
                            " is outside 0 .. " + std::to_string(pieces() - 1));
  }
  const std::int64_t column = piece % across;
  const std::int64_t row = piece / across;
  GridBlock block;
  block.firstColumn = partStart(gridColumns, across, column);
  block.columns = partStart(gridColumns, across, column + 1) - block.firstColumn;
  block.firstRow = partStart(gridRows, up, row);
  block.rows = partStart(gridRows, up, row + 1) - block.firstRow;
  return block;
}

}  // namespace rectmesh::io
