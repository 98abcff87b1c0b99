// Prints the node lines of one graded axis, one per line, to the precision that reads back the
// same double: graded_lines CELLS GRADE LOWER UPPER [SOURCE]. SOURCE says whose lines: grid-x
// (GridGeometry::graded's columns, the default), grid-y (its rows) or axis (AxisLines::graded, the
// lines of StructuredGrid and StructuredBox).

#include <cstdint>
#include <exception>
#include <iomanip>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/grid_geometry.hpp>

namespace {

std::vector<double> linesOf(const std::string& source, std::int64_t cells, double grade,
                            double lower, double upper) {
  if (source == "axis") {
    const rectmesh::AxisLines axis = rectmesh::AxisLines::graded(cells, lower, upper, grade);
    std::vector<double> lines(static_cast<std::size_t>(cells) + 1);
    axis.fill(0, lines);
    return lines;
  }
  const auto count = static_cast<std::int32_t>(cells);
  if (source == "grid-y") {
    const rectmesh::GridGeometry geometry =
        rectmesh::GridGeometry::graded(count, 1, rectmesh::Box{0.0, lower, 1.0, upper}, 1.0, grade);
    return {geometry.ys().begin(), geometry.ys().end()};
  }
  if (source == "grid-x") {
    const rectmesh::GridGeometry geometry =
        rectmesh::GridGeometry::graded(1, count, rectmesh::Box{lower, 0.0, upper, 1.0}, grade, 1.0);
    return {geometry.xs().begin(), geometry.xs().end()};
  }
  throw std::invalid_argument("unknown source " + source + "; grid-x, grid-y or axis");
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc != 5 && argc != 6) {
    std::cerr << "usage: graded_lines CELLS GRADE LOWER UPPER [grid-x|grid-y|axis]\n";
    return 2;
  }
  const std::string cells(argv[1]);
  const std::string grade(argv[2]);
  const std::string lower(argv[3]);
  const std::string upper(argv[4]);
  const std::string source(argc == 6 ? argv[5] : "grid-x");
  std::cout << std::setprecision(std::numeric_limits<double>::max_digits10);
  for (const double x :
       linesOf(source, std::stoll(cells), std::stod(grade), std::stod(lower), std::stod(upper))) {
    std::cout << x << '\n';
  }
  std::cout.flush();
  return std::cout ? 0 : 1;
} catch (const std::exception& error) {
  std::cerr << "graded_lines: " << error.what() << '\n';
  return 2;
}
