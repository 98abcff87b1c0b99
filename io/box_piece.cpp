/*
 * Presents one block of a structured box as a mesh with its own numbering, and maps its nodes and
 * elements back to the whole box. Connectivity comes from a small box of the block's size, while
 * positions and global numbers come from the whole box. Both node queries share one walk that
 * splits the requested range into runs consecutive in the whole box.
 */
#include <rectmesh/io/box_piece.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <numeric>
#include <stdexcept>
#include <string>

#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/axis_order.hpp>
// The mesh library's own walk over a box's nodes, in the piece's numbers.
#include <rectmesh/mesh/box_numbering.hpp>

namespace rectmesh::io {

namespace {

// Comparing first with length - count avoids the sum first + count, which could overflow. For
// length 10 and count 4, first may be 0 to 6.
bool within(std::int64_t first, std::int64_t count, std::int64_t length) noexcept {
  return first >= 0 && count >= 1 && count <= length && first <= length - count;
}

// Hands the block back so that the constructor can check it in its initializer list, before the
// piece's own box is built from its sizes.
const BoxBlock& checked(const StructuredBox& box, const BoxBlock& block) {
  if (!within(block.firstLayer, block.layers, box.layers()) ||
      !within(block.firstRow, block.rows, box.rows()) ||
      !within(block.firstColumn, block.columns, box.columns())) {
    throw std::out_of_range(
        "BoxPiece: layers " + std::to_string(block.firstLayer) + " + " +
        std::to_string(block.layers) + ", rows " + std::to_string(block.firstRow) + " + " +
        std::to_string(block.rows) + " and columns " + std::to_string(block.firstColumn) + " + " +
        std::to_string(block.columns) + " are no block of a box of " +
        std::to_string(box.layers()) + " layers, " + std::to_string(box.rows()) + " rows and " +
        std::to_string(box.columns()) + " columns");
  }
  return block;
}

// Lines of unit cells: only the numbers of the block's box are read, never its positions.
AxisLines cellsOf(std::int64_t cells) {
  return AxisLines::uniform(cells, 0.0, static_cast<double>(cells));
}

}  // namespace

BoxPiece::BoxPiece(const StructuredBox& box, const BoxBlock& block)
    : whole(box),
      part(checked(box, block)),
      own(box.order(), cellsOf(block.columns), cellsOf(block.rows), cellsOf(block.layers)) {}

template <typename Run>
void BoxPiece::forEachNodeRun(GlobalNumber first, std::size_t count, Run&& run) const {
  // The numbering has the block's size but the whole box's axis order. Without the same order, a
  // run here would not be consecutive there, and knowing its first global number would not be
  // enough.
  const detail::BoxNumbering<3> numbering({part.columns, part.rows, part.layers},
                                          axisOrderAxes(whole.order()));
  numbering.forEachNodeRun(
      first, count,
      [&](std::size_t offset, std::size_t length, const detail::BoxNumbering<3>::Index& start) {
        run(offset, length,
            whole.nodeAt(part.firstColumn + start[0], part.firstRow + start[1],
                         part.firstLayer + start[2]));
      });
}

void BoxPiece::hexahedronNodes(GlobalNumber first, std::span<HexNodeArray> out) const {
  own.elementNodes(first, out);
}

// Positions must come from the whole box, because the piece's own box has unit cells.
void BoxPiece::nodePositionsInSpace(GlobalNumber first, std::span<Point3> out) const {
  forEachNodeRun(first, out.size(), [&](std::size_t offset, std::size_t length, GlobalNumber at) {
    whole.nodePositions(at, out.subspan(offset, length));
  });
}

void BoxPiece::globalNodeNumbers(GlobalNumber first, std::span<GlobalNumber> out) const {
  forEachNodeRun(first, out.size(), [&](std::size_t offset, std::size_t length, GlobalNumber at) {
    const std::span<GlobalNumber> run = out.subspan(offset, length);
    std::iota(run.begin(), run.end(), at);
  });
}

void BoxPiece::globalElementNumbers(GlobalNumber first, std::span<GlobalNumber> out) const {
  // Elements are numbered x fastest in the piece and in the box alike: runs along x.
  std::int64_t column = (first - 1) % part.columns;
  std::int64_t row = (first - 1) / part.columns % part.rows;
  std::int64_t layer = (first - 1) / part.columns / part.rows;
  for (std::size_t offset = 0; offset < out.size();) {
    // A run ends at the block's last column or at the end of the range, whichever is first.
    const auto length = static_cast<std::size_t>(std::min<std::int64_t>(
        part.columns - column, static_cast<std::int64_t>(out.size() - offset)));
    // In a box of 5 rows and 10 columns, take a block of 2 rows and 4 columns from layer 1, row 2,
    // column 3. Its element 7 is at column 2, row 1, layer 0, so start is 1 + ((1 + 0) * 5 + 2 +
    // 1) * 10 + 3 + 2 = 86.
    const GlobalNumber start =
        1 + ((part.firstLayer + layer) * whole.rows() + part.firstRow + row) * whole.columns() +
        part.firstColumn + column;
    const std::span<GlobalNumber> run = out.subspan(offset, length);
    std::iota(run.begin(), run.end(), start);
    offset += length;
    // The first run alone can begin inside a row.
    column = 0;
    if (++row == part.rows) {
      row = 0;
      ++layer;
    }
  }
}

}  // namespace rectmesh::io
