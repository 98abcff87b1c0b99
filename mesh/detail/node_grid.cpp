#include <rectmesh/mesh/detail/node_grid.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include <rectmesh/mesh/detail/element_node_check.hpp>

namespace rectmesh {

namespace {

// Grid point offsets (x, y) of the corners, in corner order: counter-clockwise from the lower
// left.
constexpr std::array<std::array<std::int32_t, 2>, NodesPerElement> cornerOffsets{
    {{0, 0}, {1, 0}, {1, 1}, {0, 1}}};

std::string describePoint(std::int32_t point, std::int32_t width) {
  // Appended piece by piece: g++ 12 -O3 sees a false overlap in "(" + std::to_string(...).
  std::string text = "(";
  text += std::to_string(point % width);
  text += ", ";
  text += std::to_string(point / width);
  text += ")";
  return text;
}

std::string describeCorner(std::int32_t index, std::size_t corner) {
  return "element " + std::to_string(std::int64_t{index} + 1) + " corner " + std::to_string(corner);
}

[[noreturn]] void refuse(const std::string& what) {
  throw std::invalid_argument("gridPointNumbers: " + what);
}

// A node seen at a second grid point, kept until the pass is over and the node that therefore
// has no grid point is known.
struct SecondPoint {
  NodeNumber node;
  std::int32_t firstPoint;
  std::int32_t secondPoint;
  std::int32_t index;
  std::size_t corner;
};

}  // namespace

std::vector<NodeNumber> gridPointNumbers(ConnectivityView mesh) {
  const std::int32_t elements = mesh.elementCount();
  if (elements == 0) {
    return {};
  }
  const std::int32_t columns = mesh.columns();
  const std::int32_t width = columns + 1;
  const std::int32_t nodes = mesh.nodeCount();
  // 0 marks a grid point not met yet (node numbers start at 1), -1 a node not met yet.
  std::vector<NodeNumber> numberAt(static_cast<std::size_t>(nodes), 0);
  std::vector<std::int32_t> pointOf(static_cast<std::size_t>(nodes), -1);
  std::optional<SecondPoint> twice;
  // Row by row, so that the lower left grid point of each element follows without a division.
  std::int32_t index = 0;
  for (std::int32_t row = 0; row < mesh.rows(); ++row) {
    for (std::int32_t column = 0; column < columns; ++column, ++index) {
      const NodeArray corners = mesh.nodes(index);
      // Checked whole before any corner is placed: a node listed twice in one element would
      // otherwise show only at a later element that meets the wrong node at a shared grid point.
      if (!elementNodesFit(corners, nodes)) {
        refuse("element " + std::to_string(std::int64_t{index} + 1) + " " +
               elementNodesFault(corners, nodes));
      }
      const std::int32_t lowerLeft = row * width + column;
      for (std::size_t corner = 0; corner < NodesPerElement; ++corner) {
        const NodeNumber node = corners.at(corner);
        const std::int32_t point =
            lowerLeft + cornerOffsets.at(corner)[1] * width + cornerOffsets.at(corner)[0];
        NodeNumber& known = numberAt[static_cast<std::size_t>(point)];
        if (known != 0 && known != node) {
          refuse(describeCorner(index, corner) + ": grid point " + describePoint(point, width) +
                 " is node " + std::to_string(node) + " here but node " + std::to_string(known) +
                 " in an earlier element");
        }
        known = node;
        std::int32_t& seenAt = pointOf[static_cast<std::size_t>(node - 1)];
        if (seenAt < 0) {
          seenAt = point;
        } else if (seenAt != point && !twice) {
          twice = SecondPoint{node, seenAt, point, index, corner};
        }
      }
    }
  }
  if (twice) {
    // As many nodes as grid points: one at two points leaves another at none.
    std::int32_t unused = 1;
    while (unused < nodes && pointOf[static_cast<std::size_t>(unused - 1)] >= 0) {
      ++unused;
    }
    refuse(describeCorner(twice->index, twice->corner) + ": node " + std::to_string(twice->node) +
           " stands at grid points " + describePoint(twice->firstPoint, width) + " and " +
           describePoint(twice->secondPoint, width) + ", and node " + std::to_string(unused) +
           " is used by no element");
  }
  return numberAt;
}

}  // namespace rectmesh
