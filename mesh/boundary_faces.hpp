#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/connectivity_view.hpp>

namespace rectmesh {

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
