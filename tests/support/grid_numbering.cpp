/*
 * Numbers the elements of a grid with a given rule, and checks such a numbering without knowing
 * the rule. The check first walks the elements, recording a number for each grid point and
 * refusing disagreements between neighbours. It then walks the grid points to see that no number
 * is used twice. The second pass relies on the first having filled each point with a number in
 * range.
 */
#include "grid_numbering.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

namespace rectmesh::test {

namespace {

struct GridPoint {
  std::int64_t x;
  std::int64_t y;
};

std::string describe(GridPoint point) {
  return "(" + std::to_string(point.x) + ", " + std::to_string(point.y) + ")";
}

// Counter-clockwise from the lower left, rows growing upwards.
constexpr std::array<GridPoint, NodesPerElement> cornerOffsets{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

}  // namespace

std::vector<NodeArray> numberGrid(const Numerator& rule, std::int32_t rows, std::int32_t columns) {
  std::vector<NodeArray> nodes(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns));
  for (std::size_t index = 0; index < nodes.size(); ++index) {
    // The rule counts elements from 1, the vector from 0.
    rule.numberNodes(static_cast<std::int32_t>(index + 1), nodes[index]);
  }
  return nodes;
}

::testing::AssertionResult isSoundGridNumbering(const std::vector<NodeArray>& elementNodes,
                                                std::int32_t rows, std::int32_t columns,
                                                std::vector<NodeNumber>* pointNumbers) {
  // Points per row, one more than the elements: 2 rows of 3 columns give width 4 and 12 points.
  // The sums and the product are taken in 64 bits, as they could overflow 32.
  const auto width = static_cast<std::int64_t>(columns) + 1;
  const auto pointCount = width * (static_cast<std::int64_t>(rows) + 1);
  if (elementNodes.size() != static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns)) {
    return ::testing::AssertionFailure()
           << elementNodes.size() << " elements for a grid of " << rows << " x " << columns;
  }
  // Returning here also keeps a zero columns away from the division below; pointNumbers is left as
  // it was.
  if (elementNodes.empty()) {
    return ::testing::AssertionSuccess() << "no elements to number";
  }

  // 0 marks a point not yet met, which works because accepted numbers start at 1.
  std::vector<NodeNumber> numberAt(static_cast<std::size_t>(pointCount), 0);
  for (std::size_t index = 0; index < elementNodes.size(); ++index) {
    const NodeArray& nodes = elementNodes[index];
    const auto column = static_cast<std::int64_t>(index) % columns;
    const auto row = static_cast<std::int64_t>(index) / columns;
    for (std::size_t corner = 0; corner < NodesPerElement; ++corner) {
      const NodeNumber number = nodes.at(corner);
      // With 3 columns, element 4 is at column 1, row 1, so its corners are points (1, 1), (2, 1),
      // (2, 2) and (1, 2), stored at 5, 6, 10 and 9 for width 4.
      const GridPoint point{column + cornerOffsets.at(corner).x, row + cornerOffsets.at(corner).y};
      // The second pass indexes by number - 1, so this range must hold before a number is stored.
      if (number < 1 || number > pointCount) {
        return ::testing::AssertionFailure()
               << "element " << index << " corner " << corner << ": node " << number
               << " is outside 1.." << pointCount;
      }
      if (std::count(nodes.begin(), nodes.end(), number) != 1) {
        return ::testing::AssertionFailure()
               << "element " << index << " lists node " << number << " more than once";
      }
      NodeNumber& known = numberAt[static_cast<std::size_t>(point.y * width + point.x)];
      if (known != 0 && known != number) {
        return ::testing::AssertionFailure()
               << "grid point " << describe(point) << " is node " << known
               << " in an earlier element but node " << number << " in element " << index;
      }
      known = number;
    }
  }

  // Every grid point now has one number in 1..pointCount, so the numbers are exactly those when
  // no two points share one; and then each node lies in as many elements as its grid point does.
  std::vector<std::int64_t> pointOf(static_cast<std::size_t>(pointCount), -1);
  // Inverts numberAt: pointOf gives the point where a number was first seen, -1 if none. Index 6
  // with width 4 turns back into point (2, 1).
  for (std::int64_t point = 0; point < pointCount; ++point) {
    const NodeNumber number = numberAt[static_cast<std::size_t>(point)];
    std::int64_t& seenAt = pointOf[static_cast<std::size_t>(number - 1)];
    if (seenAt >= 0) {
      return ::testing::AssertionFailure() << "node " << number << " stands at grid points "
                                           << describe({seenAt % width, seenAt / width}) << " and "
                                           << describe({point % width, point / width});
    }
    seenAt = point;
  }
  if (pointNumbers != nullptr) {
    *pointNumbers = numberAt;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace rectmesh::test
