#pragma once

#include <span>
#include <vector>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/elements/point.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/grid_geometry.hpp>

namespace rectmesh {

/// Where each node lies: entry k is node k + 1, at (x, y) of its grid point (see
/// gridPointNumbers). Works for any rule.
///
/// Throws std::invalid_argument when geometry is not of the mesh's rows and columns, and as
/// gridPointNumbers does for a numbering that does not fit the mesh.
[[nodiscard]] std::vector<Point> nodePositions(ConnectivityView mesh, const GridGeometry& geometry);

/// As above, from the mesh's gridPointNumbers already at hand, so that a caller who also wants the
/// boundary sets derives the grid once. Throws std::invalid_argument also when gridPoints is not
/// of the mesh's size.
[[nodiscard]] std::vector<Point> nodePositions(ConnectivityView mesh,
                                               std::span<const NodeNumber> gridPoints,
                                               const GridGeometry& geometry);

}  // namespace rectmesh
