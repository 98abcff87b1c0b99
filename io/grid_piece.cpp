/*
 * Answers queries about one block of a structured grid by arithmetic on node and element numbers,
 * keeping only a reference to the grid and the block's bounds. Positions and global node numbers
 * share forEachNodeRun, which splits a range into runs that are consecutive in the whole grid;
 * element queries step a column and a row counter instead.
 */
#include <rectmesh/io/grid_piece.hpp>

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <stdexcept>
#include <string>

namespace rectmesh::io {

namespace {

// Compares first with length - count rather than first + count with length, since that sum could
// overflow for a huge first. With length 10 and count 4 the largest first is 6.
bool within(std::int64_t first, std::int64_t count, std::int64_t length) noexcept {
  return first >= 0 && count >= 1 && count <= length && first <= length - count;
}

}  // namespace

GridPiece::GridPiece(const StructuredGrid& grid, const GridBlock& block)
    : whole(grid), part(block) {
  if (!within(block.firstRow, block.rows, grid.rows()) ||
      !within(block.firstColumn, block.columns, grid.columns())) {
    throw std::out_of_range(
        "GridPiece: rows " + std::to_string(block.firstRow) + " + " + std::to_string(block.rows) +
        " and columns " + std::to_string(block.firstColumn) + " + " +
        std::to_string(block.columns) + " are no block of a " + std::to_string(grid.rows()) +
        " x " + std::to_string(grid.columns()) + " grid");
  }
}

template <typename Run>
void GridPiece::forEachNodeRun(GlobalNumber first, std::size_t count, Run&& run) const {
  const bool alongX = whole.rule() == NumberingRule::Rows;
  // A line of nodes has one node more than the block has elements along it.
  const std::int64_t period = (alongX ? part.columns : part.rows) + 1;
  std::int64_t fast = (first - 1) % period;
  std::int64_t slow = (first - 1) / period;
  for (std::size_t offset = 0; offset < count;) {
    // A run stops at the end of its line or of the range. With period 4, first 3 and count 7 the
    // runs are 2, 4 and 1 nodes long.
    const auto length = static_cast<std::size_t>(
        std::min<std::int64_t>(period - fast, static_cast<std::int64_t>(count - offset)));
    const std::int64_t column = part.firstColumn + (alongX ? fast : slow);
    const std::int64_t row = part.firstRow + (alongX ? slow : fast);
    run(offset, length, whole.nodeAt(column, row));
    offset += length;
    // Only the first run can start inside a line.
    fast = 0;
    ++slow;
  }
}

void GridPiece::nodePositions(GlobalNumber first, std::span<Point> out) const {
  forEachNodeRun(first, out.size(), [&](std::size_t offset, std::size_t length, GlobalNumber at) {
    whole.nodePositions(at, out.subspan(offset, length));
  });
}

void GridPiece::globalNodeNumbers(GlobalNumber first, std::span<GlobalNumber> out) const {
  forEachNodeRun(first, out.size(), [&](std::size_t offset, std::size_t length, GlobalNumber at) {
    const std::span<GlobalNumber> run = out.subspan(offset, length);
    std::iota(run.begin(), run.end(), at);
  });
}

void GridPiece::elementNodes(GlobalNumber first, std::span<GlobalNodeArray> out) const {
  // The piece's nodes numbered by the grid's rule over the block alone: a step along x or y.
  const bool alongX = whole.rule() == NumberingRule::Rows;
  // A block of 2 rows and 3 columns under the Rows rule has steps 1 across and 4 up: its element 4
  // is column 0 of row 1, with corners 5, 6, 10, 9.
  const std::int64_t acrossStep = alongX ? 1 : part.rows + 1;
  const std::int64_t upStep = alongX ? part.columns + 1 : 1;
  std::int64_t column = (first - 1) % part.columns;
  std::int64_t row = (first - 1) / part.columns;
  for (GlobalNodeArray& corners : out) {
    const GlobalNumber lowerLeft = 1 + column * acrossStep + row * upStep;
    corners = {lowerLeft, lowerLeft + acrossStep, lowerLeft + acrossStep + upStep,
               lowerLeft + upStep};
    if (++column == part.columns) {
      column = 0;
      ++row;
    }
  }
}

void GridPiece::globalElementNumbers(GlobalNumber first, std::span<GlobalNumber> out) const {
  std::int64_t column = (first - 1) % part.columns;
  std::int64_t row = (first - 1) / part.columns;
  for (GlobalNumber& number : out) {
    // Elements count along rows whatever the node rule. In a grid 10 columns wide, a block from
    // row 2 and column 3 starts with element 1 + 2 * 10 + 3 = 24.
    number = 1 + (part.firstRow + row) * whole.columns() + part.firstColumn + column;
    if (++column == part.columns) {
      column = 0;
      ++row;
    }
  }
}

}  // namespace rectmesh::io
