/*
 * Turns the line coordinates of a grid into one point per node, stored by node number. The short
 * overload derives the grid point numbers and hands them to the long one, which does the placing
 * and repeats the fit check for callers who enter there directly.
 */
#include <rectmesh/mesh/node_positions.hpp>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <rectmesh/mesh/detail/node_grid.hpp>

namespace rectmesh {

namespace {

void requireFit(ConnectivityView mesh, const GridGeometry& geometry) {
  if (geometry.rows() != mesh.rows() || geometry.columns() != mesh.columns()) {
    throw std::invalid_argument("nodePositions: a geometry of " + std::to_string(geometry.rows()) +
                                " rows and " + std::to_string(geometry.columns()) +
                                " columns does not fit a mesh of " + std::to_string(mesh.rows()) +
                                " rows and " + std::to_string(mesh.columns()) + " columns");
  }
}

}  // namespace

std::vector<Point> nodePositions(ConnectivityView mesh, const GridGeometry& geometry) {
  // Before the grid pass, so that a misfit is refused without one.
  requireFit(mesh, geometry);
  return nodePositions(mesh, gridPointNumbers(mesh), geometry);
}

std::vector<Point> nodePositions(ConnectivityView mesh, std::span<const NodeNumber> gridPoints,
                                 const GridGeometry& geometry) {
  requireFit(mesh, geometry);
  if (gridPoints.size() != static_cast<std::size_t>(mesh.nodeCount())) {
    throw std::invalid_argument("nodePositions: " + std::to_string(gridPoints.size()) +
                                " grid point numbers for a mesh of " +
                                std::to_string(mesh.nodeCount()) + " nodes");
  }
  const std::span<const double> xs = geometry.xs();
  const std::span<const double> ys = geometry.ys();
  std::vector<Point> positions(gridPoints.size());
  std::size_t point = 0;
  // gridPoints is read in step with these loops, so it must run along x first, then y: with 3
  // columns, entry 5 is the second point of the second row.
  for (const double y : ys) {
    for (const double x : xs) {
      // Node numbers start at 1 and entries at 0, hence the minus one.
      positions[static_cast<std::size_t>(gridPoints[point]) - 1] = Point{x, y};
      ++point;
    }
  }
  return positions;
}

}  // namespace rectmesh
