#pragma once

// A box numbered by enumeration, with none of StructuredBox's closed forms: its tests hold the
// box to this.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/mesh/axis_order.hpp>

namespace rectmesh::test {

/// A grid point (x, y, z) as line numbers.
using GridPoint = std::array<std::int64_t, 3>;

/// HexCell's corners as (x, y, z) offsets from the element's lowest point, as its header
/// documents them.
inline constexpr std::array<GridPoint, 8> hexCornerOffsets{
    {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};

class BruteForceBox {
 public:
  BruteForceBox(std::int64_t layers, std::int64_t rows, std::int64_t columns, AxisOrder order)
      : cells{columns, rows, layers} {
    // Every grid point, sorted by its index along the slowest axis, then the middle one, then
    // the fastest, as the order's name spells them; the node numbers are the places in that list.
    const std::string_view name = axisOrderName(order);
    const std::array<std::size_t, 3> slowFirst{static_cast<std::size_t>(name[2] - 'x'),
                                               static_cast<std::size_t>(name[1] - 'x'),
                                               static_cast<std::size_t>(name[0] - 'x')};
    for (std::int64_t z = 0; z <= layers; ++z) {
      for (std::int64_t y = 0; y <= rows; ++y) {
        for (std::int64_t x = 0; x <= columns; ++x) {
          points.push_back({x, y, z});
        }
      }
    }
    std::sort(points.begin(), points.end(), [&slowFirst](const GridPoint& a, const GridPoint& b) {
      for (const std::size_t axis : slowFirst) {
        if (a.at(axis) != b.at(axis)) {
          return a.at(axis) < b.at(axis);
        }
      }
      return false;
    });
    for (std::size_t index = 0; index < points.size(); ++index) {
      numbers[points[index]] = static_cast<GlobalNumber>(index) + 1;
    }
    // Elements x fastest, then y, then z.
    for (std::int64_t z = 0; z < layers; ++z) {
      for (std::int64_t y = 0; y < rows; ++y) {
        for (std::int64_t x = 0; x < columns; ++x) {
          GlobalHexNodeArray nodes{};
          for (std::size_t corner = 0; corner < nodes.size(); ++corner) {
            const GridPoint& offset = hexCornerOffsets.at(corner);
            nodes.at(corner) = number({x + offset[0], y + offset[1], z + offset[2]});
          }
          elements.push_back(nodes);
          lowestPoints.push_back({x, y, z});
        }
      }
    }
  }

  [[nodiscard]] GlobalNumber number(const GridPoint& point) const { return numbers.at(point); }
  /// The grid point of node (1-based).
  [[nodiscard]] const GridPoint& point(GlobalNumber node) const {
    return points.at(static_cast<std::size_t>(node - 1));
  }
  [[nodiscard]] const std::vector<GlobalHexNodeArray>& connectivity() const { return elements; }
  /// The lowest grid point of element (1-based).
  [[nodiscard]] const GridPoint& lowestPoint(GlobalNumber element) const {
    return lowestPoints.at(static_cast<std::size_t>(element - 1));
  }
  [[nodiscard]] std::int64_t nodeCount() const { return static_cast<std::int64_t>(points.size()); }
  [[nodiscard]] const GridPoint& cellCounts() const { return cells; }

  /// The largest difference of two node numbers of one element.
  [[nodiscard]] std::int64_t bandwidth() const {
    std::int64_t widest = 0;
    for (const GlobalHexNodeArray& nodes : elements) {
      const auto [low, high] = std::minmax_element(nodes.begin(), nodes.end());
      widest = std::max(widest, *high - *low);
    }
    return widest;
  }

  /// The sum over nodes of the node less the smallest node sharing an element with it.
  [[nodiscard]] std::int64_t profile() const {
    std::vector<GlobalNumber> smallest(points.size());
    for (std::size_t index = 0; index < smallest.size(); ++index) {
      smallest[index] = static_cast<GlobalNumber>(index) + 1;
    }
    for (const GlobalHexNodeArray& nodes : elements) {
      const GlobalNumber low = *std::min_element(nodes.begin(), nodes.end());
      for (const GlobalNumber node : nodes) {
        GlobalNumber& entry = smallest.at(static_cast<std::size_t>(node - 1));
        entry = std::min(entry, low);
      }
    }
    std::int64_t sum = 0;
    for (std::size_t index = 0; index < smallest.size(); ++index) {
      sum += static_cast<GlobalNumber>(index) + 1 - smallest[index];
    }
    return sum;
  }

 private:
  GridPoint cells;
  std::vector<GridPoint> points;
  std::map<GridPoint, GlobalNumber> numbers;
  std::vector<GlobalHexNodeArray> elements;
  std::vector<GridPoint> lowestPoints;
};

}  // namespace rectmesh::test
