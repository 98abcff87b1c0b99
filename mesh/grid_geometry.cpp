#include <rectmesh/mesh/grid_geometry.hpp>

#include <cmath>
#include <cstddef>
#include <iomanip>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace rectmesh {

namespace {

// Shortest text that reads back as the same double, so a refused value is shown as it was given.
std::string describe(double value) {
  std::ostringstream text;
  text << std::setprecision(std::numeric_limits<double>::max_digits10) << value;
  return text.str();
}

[[noreturn]] void refuse(const std::string& what) {
  throw std::invalid_argument("GridGeometry: " + what);
}

void requireCells(const char* dimension, std::int32_t value) {
  if (value < 1) {
    refuse(std::string(dimension) + " must be at least 1, got " + std::to_string(value));
  }
}

void requireFinite(const std::string& name, double value) {
  if (!std::isfinite(value)) {
    refuse(name + " must be finite, got " + describe(value));
  }
}

// Checks one axis of a box: both ends finite, the upper above the lower.
void requireInterval(char axis, double lower, double upper) {
  const std::string lowerName = std::string(1, axis) + "0";
  const std::string upperName = std::string(1, axis) + "1";
  requireFinite("box " + lowerName, lower);
  requireFinite("box " + upperName, upper);
  if (!(upper > lower)) {
    refuse("box " + upperName + " = " + describe(upper) + " must be above " + lowerName + " = " +
           describe(lower));
  }
}

void requireGrading(const char* name, double grading) {
  if (!std::isfinite(grading) || !(grading > 0.0)) {
    refuse(std::string(name) + " must be finite and above 0, got " + describe(grading));
  }
}

// Checks a list of node lines: the right length, finite, strictly increasing. what says where
// the lines came from, for the message.
void requireLines(const std::string& what, const std::vector<double>& lines, std::int32_t cells,
                  const char* cellName) {
  const std::size_t wanted = static_cast<std::size_t>(cells) + 1;
  if (lines.size() != wanted) {
    refuse(what + " has " + std::to_string(lines.size()) + " values; " + std::to_string(cells) +
           " " + cellName + " need " + std::to_string(wanted));
  }
  const auto entry = [&what](std::size_t index) {
    std::string name = what;
    name += "[";
    name += std::to_string(index);
    name += "]";
    return name;
  };
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (!std::isfinite(lines[index])) {
      requireFinite(entry(index), lines[index]);
    }
    if (index > 0 && !(lines[index] > lines[index - 1])) {
      refuse(entry(index) + " = " + describe(lines[index]) + " is not above " + entry(index - 1) +
             " = " + describe(lines[index - 1]) + "; node lines must be strictly increasing");
    }
  }
}

// The fraction of the way from the first node line to the last at each of the cells + 1 lines,
// for cells each grading times the one before: (g^k - 1) / (g^n - 1), 0 and 1 exactly at the
// ends. Written with expm1 so that gradings near 1 keep their precision, and with negative
// exponents only, so that no power overflows however many cells there are.
std::vector<double> gradedFractions(std::int32_t cells, double grading) {
  std::vector<double> fractions(static_cast<std::size_t>(cells) + 1);
  const double n = cells;
  const double logGrading = std::log(grading);
  for (std::int32_t k = 1; k < cells; ++k) {
    const double kd = k;
    double fraction = 0.0;
    if (grading == 1.0) {
      fraction = kd / n;
    } else if (grading < 1.0) {
      fraction = std::expm1(kd * logGrading) / std::expm1(n * logGrading);
    } else {
      // (g^k - 1) / (g^n - 1) = g^(k - n) (1 - g^-k) / (1 - g^-n)
      fraction = std::exp((kd - n) * logGrading) * std::expm1(-kd * logGrading) /
                 std::expm1(-n * logGrading);
    }
    fractions[static_cast<std::size_t>(k)] = fraction;
  }
  fractions.back() = 1.0;
  return fractions;
}

std::vector<double> linesOver(double lower, double upper, const std::vector<double>& fractions) {
  std::vector<double> lines(fractions.size());
  for (std::size_t index = 0; index < fractions.size(); ++index) {
    lines[index] = std::lerp(lower, upper, fractions[index]);
  }
  lines.front() = lower;
  lines.back() = upper;
  return lines;
}

}  // namespace

GridGeometry::GridGeometry(std::vector<double> xs, std::vector<double> ys) noexcept
    : xLines(std::move(xs)), yLines(std::move(ys)) {}

GridGeometry GridGeometry::uniform(std::int32_t rows, std::int32_t columns, const Box& box) {
  return graded(rows, columns, box, 1.0, 1.0);
}

GridGeometry GridGeometry::graded(std::int32_t rows, std::int32_t columns, const Box& box,
                                  double gradeX, double gradeY) {
  requireCells("rows", rows);
  requireCells("columns", columns);
  requireInterval('x', box.x0, box.x1);
  requireInterval('y', box.y0, box.y1);
  requireGrading("gradeX", gradeX);
  requireGrading("gradeY", gradeY);
  std::vector<double> xs = linesOver(box.x0, box.x1, gradedFractions(columns, gradeX));
  std::vector<double> ys = linesOver(box.y0, box.y1, gradedFractions(rows, gradeY));
  // Cells far narrower than the box's coordinates round to nothing; refuse rather than collapse.
  requireLines("x lines of gradeX " + describe(gradeX), xs, columns, "columns");
  requireLines("y lines of gradeY " + describe(gradeY), ys, rows, "rows");
  return {std::move(xs), std::move(ys)};
}

GridGeometry GridGeometry::explicitLines(std::int32_t rows, std::int32_t columns,
                                         std::vector<double> xs, std::vector<double> ys) {
  requireCells("rows", rows);
  requireCells("columns", columns);
  requireLines("xs", xs, columns, "columns");
  requireLines("ys", ys, rows, "rows");
  return {std::move(xs), std::move(ys)};
}

std::int32_t GridGeometry::rows() const noexcept {
  return static_cast<std::int32_t>(yLines.size() - 1);
}

std::int32_t GridGeometry::columns() const noexcept {
  return static_cast<std::int32_t>(xLines.size() - 1);
}

}  // namespace rectmesh
