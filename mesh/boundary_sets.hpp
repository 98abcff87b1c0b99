#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/mesh/connectivity_view.hpp>

namespace rectmesh {

/// A side of a d-dimensional box domain: one of its outward (d - 1)-dimensional faces, seen with
/// z towards the viewer. The first four are a rectangle's, counter-clockwise from the bottom, and
/// keep their meaning in every plane z = const: bottom y low, right x high, top y high, left x
/// low; a box adds back z low and front z high. Files that number groups number them 1 .. 2d in
/// this order.
enum class Side { Bottom, Right, Top, Left, Back, Front };

/// Every side, in the order of the enumerators.
inline constexpr std::array<Side, 6> AllSides{Side::Bottom, Side::Right, Side::Top,
                                              Side::Left,   Side::Back,  Side::Front};

/// The sides of a domain of dimension 2 or 3: the first 2 × dimension of AllSides.
[[nodiscard]] constexpr std::span<const Side> sidesOf(int dimension) noexcept {
  return std::span(AllSides).first(dimension == 3 ? 6 : 4);
}

/// "bottom", "right", "top", "left", "back" or "front".
[[nodiscard]] std::string_view sideName(Side side) noexcept;

/// The side of that name (as sideName gives it); nothing for any other name.
[[nodiscard]] std::optional<Side> sideFromName(std::string_view name) noexcept;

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

/// The four sides of a mesh's domain in the plane.
struct BoundarySets {
  std::array<BoundarySide, 4> sides;

  [[nodiscard]] const BoundarySide& operator[](Side side) const noexcept {
    // A side of the plane, one of the first four enumerators, each a valid index.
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
