#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/mesh/connectivity_view.hpp>

namespace rectmesh {

/// A side of the rectangular domain, in counter-clockwise order from the bottom.
enum class Side { Bottom, Right, Top, Left };

/// Every side, in counter-clockwise order from the bottom.
inline constexpr std::array<Side, 4> Sides{Side::Bottom, Side::Right, Side::Top, Side::Left};

/// "bottom", "right", "top" or "left".
[[nodiscard]] std::string_view sideName(Side side) noexcept;

/// An element edge on the boundary, from first to second, counter-clockwise around the domain.
struct Edge {
  NodeNumber first = 0;
  NodeNumber second = 0;
  friend bool operator==(const Edge&, const Edge&) = default;
};

/// The nodes of one side, in counter-clockwise order around the domain (bottom: left to right,
/// right: bottom to top, top: right to left, left: top to bottom; a corner belongs to both of its
/// sides), and its element edges in the same direction.
struct BoundarySide {
  std::vector<NodeNumber> nodes;
  std::vector<Edge> edges;
};

/// The four sides of a mesh's domain.
struct BoundarySets {
  std::array<BoundarySide, 4> sides;

  [[nodiscard]] const BoundarySide& operator[](Side side) const noexcept {
    // A Side is one of the four enumerators, each a valid index.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
    return sides[static_cast<std::size_t>(side)];
  }
};

/// The boundary sets of the mesh, from its connectivity (see gridPointNumbers), so they hold for
/// any rule; throws as gridPointNumbers does. Empty sides for a mesh without elements.
[[nodiscard]] BoundarySets boundarySets(ConnectivityView mesh);

/// As above, from the mesh's gridPointNumbers already at hand. Throws std::invalid_argument when
/// gridPoints is not of the mesh's size.
[[nodiscard]] BoundarySets boundarySets(ConnectivityView mesh,
                                        std::span<const NodeNumber> gridPoints);

}  // namespace rectmesh
