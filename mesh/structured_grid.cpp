/*
 * Answers questions about a rectangular quadrilateral grid by arithmetic on its shape, storing
 * just the numbering rule and the two axes' lines. The constructor settles validity once, so later
 * methods multiply the counts without further overflow checks. Queries rebuild a small
 * BoxNumbering from rows, columns and rule and let it map between numbers and grid points; block
 * queries check their range before writing. Sides are walked as arithmetic progressions instead.
 * After construction the methods shown are const and need no order of calls.
 */
#include <rectmesh/mesh/structured_grid.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "block_range.hpp"
#include "box_numbering.hpp"

namespace rectmesh {

namespace {

using Box2 = detail::BoxNumbering<2>;
constexpr std::size_t axisX = 0;
constexpr std::size_t axisY = 1;

// The library's corner order, as offsets (x, y) from the element's lower left grid point.
constexpr std::array<Box2::Index, 4> quadCorners{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

// Callers pass rows first, but the box stores its cells as (x, y), so the two swap here. The order
// lists the fastest axis first: x under Rows, y under Columns.
Box2 boxOf(std::int64_t rows, std::int64_t columns, NumberingRule rule) noexcept {
  const Box2::Order order =
      rule == NumberingRule::Rows ? Box2::Order{axisX, axisY} : Box2::Order{axisY, axisX};
  return {{columns, rows}, order};
}

// Both bounds are inclusive. Callers pass 1-based bounds for element and node numbers and 0-based
// bounds for positions along a side.
void requireRange(const char* operation, const char* items, std::int64_t first, std::size_t count,
                  std::int64_t lowest, std::int64_t highest) {
  detail::requireRange("StructuredGrid", operation, items, first, count, lowest, highest);
}

// The lines, once they are known to have value cells.
AxisLines withCells(const char* dimension, std::int64_t value, const char* name, AxisLines lines) {
  const std::int64_t cells = lines.cells();
  // Tested before the comparison with the lines, so a zero or negative count is reported as such
  // and not as a mismatch.
  if (value < 1) {
    throw std::invalid_argument("StructuredGrid: " + std::string(dimension) +
                                " must be at least 1, got " + std::to_string(value));
  }
  if (value != cells) {
    throw std::invalid_argument("StructuredGrid: " + std::to_string(value) + " " + dimension +
                                " but " + name + " of " + std::to_string(cells) + " cells");
  }
  return lines;
}

// One side as arithmetic progressions: its nodes from firstNode by nodeStep, the elements of its
// edges from firstElement by elementStep.
struct SideWalk {
  // Counts nodes, not edges: a side has nodes - 1 edges. The steps are signed, because the top and
  // left run against the numbering.
  std::int64_t nodes = 0;
  GlobalNumber firstNode = 0;
  GlobalNumber nodeStep = 0;
  GlobalNumber firstElement = 0;
  GlobalNumber elementStep = 0;
};

bool isSide(Side side) noexcept {
  return std::find(Sides.begin(), Sides.end(), side) != Sides.end();
}

// Refuses a value that is none of the sides, as the writers refuse a value that is no format.
void requireSide(const char* what, Side side) {
  if (!isSide(side)) {
    throw std::invalid_argument("StructuredGrid::" + std::string(what) +
                                ": no side has the value " +
                                std::to_string(static_cast<int>(side)));
  }
}

// Node steps come from the box's strides and so follow the rule, while element steps use columns
// directly, because elements are numbered along rows under either rule. With 2 rows and 3 columns
// under Rows, the right side has nodes 4, 8, 12 and elements 3, 6; the left has nodes 9, 5, 1 and
// elements 4, 1.
SideWalk walkOf(const Box2& box, Side side) noexcept {
  const std::int64_t columns = box.cells()[axisX];
  const std::int64_t rows = box.cells()[axisY];
  const std::int64_t across = box.stride()[axisX];
  const std::int64_t up = box.stride()[axisY];
  // Counter-clockwise: each side starts at the corner where the one before it ends.
  switch (side) {
    case Side::Bottom:
      return {columns + 1, box.node({0, 0}), across, 1, 1};
    case Side::Right:
      return {rows + 1, box.node({columns, 0}), up, columns, columns};
    case Side::Top:
      return {columns + 1, box.node({columns, rows}), -across, rows * columns, -1};
    case Side::Left:
      // Left shares the return after the switch, which a value that is no side would reach too.
      // Callers must therefore pass requireSide first.
      break;
  }
  return {rows + 1, box.node({0, rows}), -up, (rows - 1) * columns + 1, -columns};
}

}  // namespace

// Checks each count against its lines, then delegates. If both are wrong, which one is reported is
// not fixed, since C++ leaves the evaluation order of the arguments open.
StructuredGrid::StructuredGrid(std::int64_t rows, std::int64_t columns, NumberingRule rule,
                               AxisLines xLines, AxisLines yLines)
    : StructuredGrid(rule, withCells("columns", columns, "x lines", std::move(xLines)),
                     withCells("rows", rows, "y lines", std::move(yLines))) {}

StructuredGrid::StructuredGrid(NumberingRule rule, AxisLines xLines, AxisLines yLines)
    : numbering(rule), xAxis(std::move(xLines)), yAxis(std::move(yLines)) {
  if (rule != NumberingRule::Rows && rule != NumberingRule::Columns) {
    throw std::invalid_argument("StructuredGrid: no numbering rule has the value " +
                                std::to_string(static_cast<int>(rule)));
  }
  std::int64_t columnNodes = 0;
  std::int64_t rowNodes = 0;
  std::int64_t nodes = 0;
  // Passing this also bounds elementCount(), which is smaller than the node count, so both
  // noexcept products in the header fit. The largest square grid accepted has 3037000498 cells
  // along each axis.
  if (__builtin_add_overflow(xAxis.cells(), 1, &columnNodes) ||
      __builtin_add_overflow(yAxis.cells(), 1, &rowNodes) ||
      __builtin_mul_overflow(columnNodes, rowNodes, &nodes)) {
    throw std::length_error("StructuredGrid: the nodes of " + std::to_string(yAxis.cells()) +
                            " rows and " + std::to_string(xAxis.cells()) +
                            " columns do not fit a 64-bit number");
  }
}

GlobalNumber StructuredGrid::nodeAt(std::int64_t column, std::int64_t row) const {
  // The upper bounds are inclusive because there is one more node line than cells along each axis.
  if (column < 0 || column > columns() || row < 0 || row > rows()) {
    throw std::out_of_range("StructuredGrid::nodeAt: grid point (" + std::to_string(column) + ", " +
                            std::to_string(row) + ") is outside (0 .. " +
                            std::to_string(columns()) + ", 0 .. " + std::to_string(rows()) + ")");
  }
  return boxOf(rows(), columns(), numbering).node({column, row});
}

void StructuredGrid::elementNodes(GlobalNumber first, std::span<GlobalNodeArray> out) const {
  requireRange("elementNodes", "elements", first, out.size(), 1, elementCount());
  boxOf(rows(), columns(), numbering).elementNodes(first, out, quadCorners);
}

void StructuredGrid::nodePositions(GlobalNumber first, std::span<Point> out) const {
  requireRange("nodePositions", "nodes", first, out.size(), 1, nodeCount());
  const Box2 box = boxOf(rows(), columns(), numbering);
  // The fast axis is the one along which consecutive node numbers advance; the other coordinate
  // stays constant within a run.
  const bool alongX = box.order()[0] == axisX;
  const AxisLines& fastLines = alongX ? xAxis : yAxis;
  const AxisLines& slowLines = alongX ? yAxis : xAxis;
  // A block longer than a run along the fast axis meets its lines again in every run: it works
  // them out once (a graded line costs a few exponentials), in memory no larger than the block.
  std::vector<double> fastCache;
  const auto fastCount = static_cast<std::size_t>(fastLines.cells()) + 1;
  // The cache pays off once the block holds at least two full runs: with 100 columns under Rows
  // there are 101 fast lines, so it is used from 202 nodes upwards. Otherwise it stays empty,
  // which the loop below reads as the sign to evaluate lines directly.
  if (fastCount <= out.size() / 2) {
    fastCache.resize(fastCount);
    fastLines.fill(0, fastCache);
  }
  box.forEachNodeRun(first, out.size(),
                     [&](std::size_t offset, std::size_t length, const Box2::Index& start) {
                       // A block may begin in the middle of a run, so the fast index need not be
                       // 0.
                       const std::int64_t fast = start[box.order()[0]];
                       const double slow = slowLines[start[box.order()[1]]];
                       const std::span<Point> run = out.subspan(offset, length);
                       const auto place = [alongX, slow](double along) {
                         return alongX ? Point{along, slow} : Point{slow, along};
                       };
                       if (!fastCache.empty()) {
                         const auto from = static_cast<std::size_t>(fast);
                         for (std::size_t k = 0; k < length; ++k) {
                           run[k] = place(fastCache[from + k]);
                         }
                       } else {
                         for (std::size_t k = 0; k < length; ++k) {
                           run[k] = place(fastLines[fast + static_cast<std::int64_t>(k)]);
                         }
                       }
                     });
}

std::int64_t StructuredGrid::sideNodeCount(Side side) const noexcept {
  // Being noexcept, this answers 0 for an invalid value where sideNodes throws.
  if (!isSide(side)) {
    return 0;
  }
  return side == Side::Bottom || side == Side::Top ? columns() + 1 : rows() + 1;
}

std::int64_t StructuredGrid::sideEdgeCount(Side side) const noexcept {
  // Without the test, a value that is no side would give 0 - 1 = -1.
  return isSide(side) ? sideNodeCount(side) - 1 : 0;
}

void StructuredGrid::sideNodes(Side side, std::int64_t offset, std::span<GlobalNumber> out) const {
  requireSide("sideNodes", side);
  const SideWalk walk = walkOf(boxOf(rows(), columns(), numbering), side);
  requireRange("sideNodes", "nodes", offset, out.size(), 0, walk.nodes - 1);
  // Jumps straight to the offset, so a block's cost depends on its length and not on where it
  // starts.
  GlobalNumber node = walk.firstNode + offset * walk.nodeStep;
  for (GlobalNumber& entry : out) {
    entry = node;
    node += walk.nodeStep;
  }
}

void StructuredGrid::sideEdges(Side side, std::int64_t offset, std::span<SideEdge> out) const {
  requireSide("sideEdges", side);
  const SideWalk walk = walkOf(boxOf(rows(), columns(), numbering), side);
  // The last edge position is one below the last node position, hence nodes - 2.
  requireRange("sideEdges", "edges", offset, out.size(), 0, walk.nodes - 2);
  // Relies on Side's numeric values matching the elements' edge numbers 0 to 3; reordering the
  // enumeration would break this.
  const auto elementEdge = static_cast<std::int32_t>(side);
  GlobalNumber node = walk.firstNode + offset * walk.nodeStep;
  GlobalNumber element = walk.firstElement + offset * walk.elementStep;
  for (SideEdge& entry : out) {
    // The edge ends at the next node of the walk. On the right side of 2 rows by 3 columns under
    // Rows, offset 1 gives nodes 8 and 12 of element 6.
    entry = SideEdge{node, node + walk.nodeStep, element, elementEdge};
    node += walk.nodeStep;
    element += walk.elementStep;
  }
}

std::int64_t StructuredGrid::bandwidth() const noexcept {
  return boxOf(rows(), columns(), numbering).bandwidth();
}

std::int64_t StructuredGrid::profile() const {
  const std::optional<std::int64_t> sum = boxOf(rows(), columns(), numbering).profile();
  // An empty optional means the sum is too large; profileDigits() takes the wide sum instead and
  // has no such failure.
  if (!sum) {
    throw std::overflow_error("StructuredGrid: the profile does not fit 64 bits");
  }
  return *sum;
}

std::string StructuredGrid::profileDigits() const {
  return detail::decimalDigits(boxOf(rows(), columns(), numbering).wideProfile());
}

GridGeometry StructuredGrid::geometry() const {
  // Must precede the casts below: each axis has fewer cells than the grid has nodes, so a node
  // count that fits 32 bits means rows and columns fit too.
  requireThirtyTwoBits("geometry");
  const auto linesOf = [](const AxisLines& axis) {
    std::vector<double> lines(static_cast<std::size_t>(axis.cells()) + 1);
    axis.fill(0, lines);
    return lines;
  };
  return GridGeometry::explicitLines(static_cast<std::int32_t>(rows()),
                                     static_cast<std::int32_t>(columns()), linesOf(xAxis),
                                     linesOf(yAxis));
}

// Shared by geometry() and the header's mesh(); what is the calling method's name, for the
// message.
void StructuredGrid::requireThirtyTwoBits(const char* what) const {
  if (nodeCount() > std::numeric_limits<NodeNumber>::max()) {
    throw std::length_error("StructuredGrid::" + std::string(what) + ": " +
                            std::to_string(nodeCount()) + " nodes do not fit a 32-bit node number");
  }
}

}  // namespace rectmesh
