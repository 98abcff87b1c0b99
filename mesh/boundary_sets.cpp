/*
 * Collects the nodes and element edges of a rectangle's four sides, counter-clockwise, and
 * translates sides to and from their names. The sides are read from the node numbers of the grid
 * points, held row by row from the lower left, so each side is a walk with a constant step through
 * that list. The numbers themselves may follow any rule, as only their places in the list matter.
 */
#include <rectmesh/mesh/boundary_sets.hpp>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <rectmesh/mesh/detail/node_grid.hpp>

namespace rectmesh {

std::string_view sideName(Side side) noexcept {
  switch (side) {
    case Side::Bottom:
      return "bottom";
    case Side::Right:
      return "right";
    case Side::Top:
      return "top";
    case Side::Left:
      return "left";
    case Side::Back:
      return "back";
    case Side::Front:
      return "front";
  }
  return "unknown";
}

// Compares with sideName's own spellings, so the two cannot drift apart; the match is exact, case
// included.
std::optional<Side> sideFromName(std::string_view name) noexcept {
  for (const Side side : AllSides) {
    if (name == sideName(side)) {
      return side;
    }
  }
  return std::nullopt;
}

namespace {

// The nodes at count grid points from start, stepping by step, and the edges between them.
BoundarySide walk(std::span<const NodeNumber> numbers, std::int64_t start, std::int64_t step,
                  std::int64_t count) {
  // count must be at least 1, as count - 1 becomes an unsigned size; count nodes give count - 1
  // edges.
  BoundarySide side;
  side.nodes.reserve(static_cast<std::size_t>(count));
  side.edges.reserve(static_cast<std::size_t>(count - 1));
  for (std::int64_t k = 0; k < count; ++k) {
    side.nodes.push_back(numbers[static_cast<std::size_t>(start + k * step)]);
    if (k > 0) {
      side.edges.push_back(Edge{side.nodes[side.nodes.size() - 2], side.nodes.back()});
    }
  }
  return side;
}

}  // namespace

BoundarySets boundarySets(ConnectivityView mesh) {
  return boundarySets(mesh, gridPointNumbers(mesh));
}

BoundarySets boundarySets(ConnectivityView mesh, std::span<const NodeNumber> gridPoints) {
  // walk indexes the numbers unchecked, so a list of another size has to be refused first.
  if (gridPoints.size() != static_cast<std::size_t>(mesh.nodeCount())) {
    throw std::invalid_argument("boundarySets: " + std::to_string(gridPoints.size()) +
                                " grid point numbers for a mesh of " +
                                std::to_string(mesh.nodeCount()) + " nodes");
  }
  BoundarySets sets;
  if (gridPoints.empty()) {
    return sets;
  }
  const std::int64_t width = std::int64_t{mesh.columns()} + 1;
  const std::int64_t height = std::int64_t{mesh.rows()} + 1;
  // Indices from 0: for 2 rows of 3 elements, width is 4 and height 3, so the corners are at 0, 3,
  // 11 and 8. The right side then reads 3, 7, 11 and the left 8, 4, 0.
  const std::int64_t lowerRight = width - 1;
  const std::int64_t upperRight = width * height - 1;
  const std::int64_t upperLeft = width * (height - 1);
  // Counter-clockwise: each side starts at the corner where the one before it ends.
  sets.sides[static_cast<std::size_t>(Side::Bottom)] = walk(gridPoints, 0, 1, width);
  sets.sides[static_cast<std::size_t>(Side::Right)] = walk(gridPoints, lowerRight, width, height);
  sets.sides[static_cast<std::size_t>(Side::Top)] = walk(gridPoints, upperRight, -1, width);
  sets.sides[static_cast<std::size_t>(Side::Left)] = walk(gridPoints, upperLeft, -width, height);
  return sets;
}

}  // namespace rectmesh
