#include <rectmesh/mesh/node_positions.hpp>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <rectmesh/mesh/node_grid.hpp>

namespace rectmesh {

std::vector<Point> nodePositions(ConnectivityView mesh, const GridGeometry& geometry) {
  if (geometry.rows() != mesh.rows() || geometry.columns() != mesh.columns()) {
    throw std::invalid_argument("nodePositions: a geometry of " + std::to_string(geometry.rows()) +
                                " rows and " + std::to_string(geometry.columns()) +
                                " columns does not fit a mesh of " + std::to_string(mesh.rows()) +
                                " rows and " + std::to_string(mesh.columns()) + " columns");
  }
  const std::vector<NodeNumber> numbers = gridPointNumbers(mesh);
  const std::span<const double> xs = geometry.xs();
  const std::span<const double> ys = geometry.ys();
  std::vector<Point> positions(numbers.size());
  std::size_t point = 0;
  for (const double y : ys) {
    for (const double x : xs) {
      positions[static_cast<std::size_t>(numbers[point]) - 1] = Point{x, y};
      ++point;
    }
  }
  return positions;
}

}  // namespace rectmesh
