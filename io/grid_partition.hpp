#pragma once

#include <cstdint>

namespace rectmesh::io {

/// A block of a grid's elements: element rows firstRow .. firstRow + rows - 1 and element columns
/// firstColumn .. firstColumn + columns - 1, counted from 0 at the lower left.
struct GridBlock {
  std::int64_t firstRow = 0;
  std::int64_t rows = 0;
  std::int64_t firstColumn = 0;
  std::int64_t columns = 0;
  friend bool operator==(const GridBlock&, const GridBlock&) = default;
};

/// A rows × columns grid cut into pieces, blocks of it laid out as across columns of blocks by up
/// rows of them (across × up = the pieces, across at most columns, up at most rows).
///
/// Of the shapes that fit, the partition takes the one whose cuts are shortest, (across - 1) ×
/// rows + (up - 1) × columns the least: the pieces then share the fewest nodes and are as near
/// square as their count allows (a square grid in 4 pieces is 2 × 2, a 10 × 40 one 4 × 1 across).
/// A tie goes to fewer columns of blocks. The columns of blocks are columns / across elements wide
/// or one wider, the wider first; the rows likewise. Piece k is block column k % across of block
/// row k / across, counted as elements are: along a row first, the lowest row first.
class GridPartition {
 public:
  /// Throws std::invalid_argument, naming the values, when rows, columns or pieces is below 1 or
  /// when no shape fits: more pieces than elements, or a count whose every factor pair has more
  /// columns of blocks than the grid has columns or more rows than rows (7 pieces of a 3 × 3
  /// grid).
  GridPartition(std::int64_t rows, std::int64_t columns, std::int64_t pieces);

  [[nodiscard]] std::int64_t pieces() const noexcept { return across * up; }
  /// Columns of blocks.
  [[nodiscard]] std::int64_t blocksAcross() const noexcept { return across; }
  /// Rows of blocks.
  [[nodiscard]] std::int64_t blocksUp() const noexcept { return up; }

  /// Piece `piece` (0 .. pieces() - 1); throws std::out_of_range, naming it, outside.
  [[nodiscard]] GridBlock block(std::int64_t piece) const;

 private:
  std::int64_t gridRows;
  std::int64_t gridColumns;
  std::int64_t across = 1;
  std::int64_t up = 1;
};

}  // namespace rectmesh::io
