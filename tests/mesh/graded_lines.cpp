// Prints the node lines of GridGeometry::graded for one axis, one per line, to the precision that
// reads back the same double: graded_lines CELLS GRADE LOWER UPPER.

#include <cstdint>
#include <exception>
#include <iomanip>
#include <iostream>
#include <limits>
#include <string>

#include <rectmesh/mesh/grid_geometry.hpp>

int main(int argc, char** argv) try {
  if (argc != 5) {
    std::cerr << "usage: graded_lines CELLS GRADE LOWER UPPER\n";
    return 2;
  }
  const std::string cells(argv[1]);
  const std::string grade(argv[2]);
  const std::string lower(argv[3]);
  const std::string upper(argv[4]);
  const rectmesh::GridGeometry geometry = rectmesh::GridGeometry::graded(
      1, static_cast<std::int32_t>(std::stol(cells)),
      rectmesh::Box{std::stod(lower), 0.0, std::stod(upper), 1.0}, std::stod(grade), 1.0);
  std::cout << std::setprecision(std::numeric_limits<double>::max_digits10);
  for (const double x : geometry.xs()) {
    std::cout << x << '\n';
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
} catch (const std::exception& error) {
  std::cerr << "graded_lines: " << error.what() << '\n';
  return 2;
}
