#pragma once

// Internal to the library (not installed): the check, shared by stored rectangles and stored
// boxes, that cells in element order sit on the grid points their places give.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <rectmesh/elements/node_numbers.hpp>

namespace rectmesh::io::detail {

/// Whether cells 0 .. cells - 1, in element order, each have their corners at the grid points
/// their places give, one node at each of the points grid points whichever cells reach it and one
/// grid point for each node; the fault, as a message ending in order, when not. One pass holds
/// the node at each grid point, one more over the grid points keeps a bit a node. cornersOf(cell)
/// gives a cell's corners (each in 1 .. points), lowestOf(cell) its lowest grid point, step[c]
/// corner c's offset from it, firstAt(point) the first cell at a grid point with the corner it is
/// there, and name(cell) how a message names a cell.
template <std::size_t Corners, typename CornersOf, typename LowestOf, typename FirstAt,
          typename Name>
[[nodiscard]] std::optional<std::string> misplacedCorner(
    std::size_t points, std::int64_t cells, const std::array<std::int64_t, Corners>& step,
    const CornersOf& cornersOf, const LowestOf& lowestOf, const FirstAt& firstAt, const Name& name,
    const char* order) {
  std::vector<NodeNumber> nodeAt(points, 0);
  for (std::int64_t cell = 0; cell < cells; ++cell) {
    const auto corners = cornersOf(cell);
    const std::int64_t lowest = lowestOf(cell);
    for (std::size_t corner = 0; corner < Corners; ++corner) {
      const auto point = static_cast<std::size_t>(lowest + step.at(corner));
      NodeNumber& atPoint = nodeAt[point];
      if (atPoint == 0) {
        atPoint = corners.at(corner);
      } else if (atPoint != corners.at(corner)) [[unlikely]] {
        const auto [first, itsCorner] = firstAt(point);
        return name(cell) + " corner " + std::to_string(corner) + ": node " +
               std::to_string(corners.at(corner)) + " is not node " + std::to_string(atPoint) +
               ", which " + name(first) + "'s corner " + std::to_string(itsCorner) +
               " has at that grid point" + order;
      }
    }
  }
  std::vector<bool> placed(points, false);
  for (std::size_t point = 0; point < points; ++point) {
    const auto node = static_cast<std::size_t>(nodeAt[point]) - 1;
    if (!placed[node]) [[likely]] {
      placed[node] = true;
      continue;
    }
    const auto earlier = static_cast<std::size_t>(
        std::find(nodeAt.begin(), nodeAt.end(), nodeAt[point]) - nodeAt.begin());
    const auto [cell, corner] = firstAt(point);
    const auto [first, itsCorner] = firstAt(earlier);
    return name(cell) + " corner " + std::to_string(corner) + ": node " +
           std::to_string(nodeAt[point]) + " is at another grid point too, " + name(first) +
           "'s corner " + std::to_string(itsCorner) + order;
  }
  return std::nullopt;
}

}  // namespace rectmesh::io::detail
