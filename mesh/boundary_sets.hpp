#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <rectmesh/elements/cell_type.hpp>
#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/mesh/element_mesh.hpp>

namespace rectmesh {

/// One element face on a side of the domain: its nodes (the first faceNodeCount of its cell
/// type's CellInfo), the element it belongs to and which of the element's faces it is, from 0:
/// the face's place in CellInfo::faces, Abaqus's label less one (a quadrilateral's S1 = corners
/// 1-2 .. S4 = corners 4-1; a hexahedron's S1 = 1-2-3-4 (z low), S2 = 5-8-7-6 (z high), S3 =
/// 1-5-6-2 (y low), S4 = 2-6-7-3 (x high), S5 = 3-7-8-4 (y high), S6 = 4-8-5-1 (x low)).
///
/// The nodes run as CellInfo::faces lists them, counter-clockwise seen from outside the cell:
/// in the plane from one end of the edge to the other counter-clockwise around the domain (as
/// Edge of boundarySets), in space so that the normal by the right-hand rule points out of the
/// box. On a box's bottom, right, top and left the first two nodes of a hexahedron's face are
/// the element's edge of that side at its lower z, in the direction a rectangle's side edge runs.
struct SideFace {
  std::array<GlobalNumber, MaxFaceNodes> nodes{};
  /// From 1.
  GlobalNumber element = 0;
  std::int32_t elementFace = 0;
  friend bool operator==(const SideFace&, const SideFace&) = default;
};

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

/// An element face on the boundary: the element's number (from 1) and which of its faces it is,
/// 0 for corners 1-2 of its own corner list, 1 for corners 2-3, 2 for 3-4, 3 for 4-1.
struct BoundaryFace {
  std::int32_t element = 0;
  std::uint8_t face = 0;
  friend bool operator==(const BoundaryFace&, const BoundaryFace&) = default;
};

/// The faces along each side, one per edge of the side, in the side's edge order.
struct BoundaryFaces {
  std::array<std::vector<BoundaryFace>, 4> sides;

  [[nodiscard]] const std::vector<BoundaryFace>& operator[](Side side) const noexcept {
    // A Side is one of the four enumerators, each a valid index.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
    return sides[static_cast<std::size_t>(side)];
  }
};

/// Which element and which of its faces lies on each edge of boundary, found from the elements'
/// corner lists (in one pass over the elements), so that it holds whatever order a rule lists
/// an element's corners in. Throws std::invalid_argument, naming the side and the edge, when an
/// edge is a face of no element or of two (then it is not on the boundary).
[[nodiscard]] BoundaryFaces boundaryFaces(ConnectivityView mesh, const BoundarySets& boundary);

}  // namespace rectmesh
