#pragma once

#include <vector>

#include <rectmesh/elements/point.hpp>
#include <rectmesh/mesh/connectivity_view.hpp>
#include <rectmesh/mesh/grid_geometry.hpp>

namespace rectmesh {

/// Where each node lies: entry k is node k + 1, at (x, y) of its grid point (see
/// gridPointNumbers). Works for any rule.
///
/// Throws std::invalid_argument when geometry is not of the mesh's rows and columns, and as
/// gridPointNumbers does for a numbering that does not fit the mesh.
[[nodiscard]] std::vector<Point> nodePositions(ConnectivityView mesh, const GridGeometry& geometry);

}  // namespace rectmesh
