#include <rectmesh/mesh/axis_lines.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iomanip>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

#include <rectmesh/mesh/detail/line_formulas.hpp>

namespace rectmesh {

namespace {

constexpr double epsilon = std::numeric_limits<double>::epsilon();
constexpr double tiniest = std::numeric_limits<double>::denorm_min();
constexpr double infinity = std::numeric_limits<double>::infinity();

// Axes of up to this many cells whose lines may be too close are checked line by line (a few
// milliseconds); longer ones are decided in closed form, after a look at the lines of each end.
constexpr std::int64_t passedCells = std::int64_t{1} << 20;
constexpr std::int64_t endLines = 4096;

// Line numbers up to this are whole doubles: beyond it two lines share a number in the formulas.
constexpr std::int64_t wholeLineNumbers = std::int64_t{1} << 53;

// Shortest text that reads back as the same double, so a refused value is shown as it was given.
std::string describe(double value) {
  std::ostringstream text;
  text << std::setprecision(std::numeric_limits<double>::max_digits10) << value;
  return text.str();
}

[[noreturn]] void refuse(const std::string& what) {
  throw std::invalid_argument("AxisLines: " + what);
}

void requireCells(std::int64_t cells) {
  if (cells < 1) {
    refuse("cells must be at least 1, got " + std::to_string(cells));
  }
}

// Both ends finite, upper above lower, and the extent between them a finite double; returns it.
double checkedExtent(double lower, double upper) {
  if (!std::isfinite(lower)) {
    refuse("lower must be finite, got " + describe(lower));
  }
  if (!std::isfinite(upper)) {
    refuse("upper must be finite, got " + describe(upper));
  }
  if (!(upper > lower)) {
    refuse("upper = " + describe(upper) + " must be above lower = " + describe(lower));
  }
  const double extent = upper - lower;
  if (!std::isfinite(extent)) {
    refuse("the extent from lower = " + describe(lower) + " to upper = " + describe(upper) +
           " overflows a double");
  }
  return extent;
}

// A bound of how far a computed line may lie from the exact one: relativeError (in units of
// epsilon) of the extent, two of the largest coordinate for the final sum, and the smallest
// double for lines near 0. Cells wider than twice as much cannot round onto each other.
double roundingBound(double extent, double lower, double upper, double relativeError) {
  const double largest = std::max(std::abs(lower), std::abs(upper));
  return epsilon * (relativeError * extent + 2.0 * largest) + 4.0 * tiniest;
}

// The gap from |value| to the next double away from 0: the widest gap between doubles of
// magnitude up to |value| (infinite at the largest double).
double gapAbove(double value) {
  const double magnitude = std::abs(value);
  return std::nextafter(magnitude, infinity) - magnitude;
}

}  // namespace

AxisLines::AxisLines(Kind how, std::int64_t cells, double lower, double upper) noexcept
    : kind(how),
      cellCount(cells),
      cellsAsDouble(static_cast<double>(cells)),
      lowerEnd(lower),
      upperEnd(upper) {}

AxisLines AxisLines::uniform(std::int64_t cells, double lower, double upper) {
  requireCells(cells);
  const double extent = checkedExtent(lower, upper);
  const auto n = static_cast<double>(cells);
  const double width = extent / n;
  AxisLines lines(Kind::Uniform, cells, lower, upper);
  // Each line is the double nearest its exact value, so two lines whose exact values lie more
  // than the widest gap between doubles up to the largest end apart are two doubles. The cells
  // are held to that gap and two ulps of the extent besides, a margin; the quotient's rounding
  // is allowed for by the double below it.
  const double offsetError = gapAbove(extent) + tiniest;
  const double needed = std::nextafter(
      gapAbove(std::max(std::abs(lower), std::abs(upper))) + 2.0 * offsetError, infinity);
  if (cells > wholeLineNumbers || !(std::nextafter(width, 0.0) >= needed)) {
    lines.requireDistinctLines("uniform", width, needed);
  }
  return lines;
}

AxisLines AxisLines::graded(std::int64_t cells, double lower, double upper, double grading) {
  requireCells(cells);
  const double extent = checkedExtent(lower, upper);
  if (!std::isfinite(grading) || !(grading > 0.0)) {
    refuse("grading must be finite and above 0, got " + describe(grading));
  }
  if (grading == 1.0) {
    return uniform(cells, lower, upper);
  }
  AxisLines lines(Kind::Graded, cells, lower, upper);
  lines.grading = grading;
  lines.gradedLines =
      std::make_shared<const detail::GradedLineFormula>(lower, upper, cells, grading);
  // The narrowest cell, at the narrow end: g^-n (g - 1) / (1 - g^-n) of the extent for g^±1.
  const double n = lines.cellsAsDouble;
  const double slope = std::abs(std::log(grading));
  const double narrowest =
      extent * (std::exp(-n * slope) * std::expm1(slope) / -std::expm1(-n * slope));
  // The estimate's exponent is off by up to n × epsilon × |log g|, which exp carries over; each
  // line is the double nearest its exact value.
  const double bound = roundingBound(extent, lower, upper, 10.0 + 2.0 * n * slope);
  if (!(narrowest > 4.0 * bound)) {
    lines.requireDistinctLines(("graded by " + describe(grading)).c_str(), narrowest, 4.0 * bound);
  }
  return lines;
}

AxisLines AxisLines::explicitLines(std::vector<double> lines) {
  if (lines.size() < 2) {
    refuse("explicit lines need at least 2 values (1 cell), got " + std::to_string(lines.size()));
  }
  for (std::size_t index = 0; index < lines.size(); ++index) {
    if (!std::isfinite(lines[index])) {
      refuse("line " + std::to_string(index) + " must be finite, got " + describe(lines[index]));
    }
    if (index > 0 && !(lines[index] > lines[index - 1])) {
      refuse("line " + std::to_string(index) + " = " + describe(lines[index]) +
             " is not above line " + std::to_string(index - 1) + " = " +
             describe(lines[index - 1]) + "; node lines must be strictly increasing");
    }
  }
  checkedExtent(lines.front(), lines.back());
  AxisLines axis(Kind::Explicit, static_cast<std::int64_t>(lines.size()) - 1, lines.front(),
                 lines.back());
  axis.stored = std::make_shared<const std::vector<double>>(std::move(lines));
  return axis;
}

double AxisLines::at(std::int64_t line) const {
  if (line < 0 || line > cellCount) {
    throw std::out_of_range("AxisLines::at: line " + std::to_string(line) + " is outside 0 .. " +
                            std::to_string(cellCount));
  }
  return (*this)[line];
}

void AxisLines::fill(std::int64_t first, std::span<double> out) const {
  const auto count = static_cast<std::int64_t>(out.size());
  if (first < 0 || first > cellCount + 1 || count > cellCount + 1 - first) {
    throw std::out_of_range("AxisLines::fill: " + std::to_string(count) + " lines from line " +
                            std::to_string(first) + " run outside 0 .. " +
                            std::to_string(cellCount));
  }
  for (std::int64_t offset = 0; offset < count; ++offset) {
    out[static_cast<std::size_t>(offset)] = (*this)[first + offset];
  }
}

double AxisLines::uniformLine(std::int64_t line) const noexcept {
  return detail::uniformLine(lowerEnd, upperEnd, line, cellCount);
}

double AxisLines::gradedLine(std::int64_t line) const noexcept { return (*gradedLines)(line); }

void AxisLines::requireDistinctLines(const char* what, double narrowest, double needed) const {
  const auto tooNarrow = [&] {
    return std::to_string(cellCount) + " cells " + what + " from " + describe(lowerEnd) + " to " +
           describe(upperEnd) + " are too narrow for double precision";
  };
  const auto requireAbove = [&](std::int64_t line) {
    const double below = (*this)[line - 1];
    const double above = (*this)[line];
    if (!(above > below)) {
      refuse("line " + std::to_string(line) + " = " + describe(above) + " is not above line " +
             std::to_string(line - 1) + " = " + describe(below) + ": " + tooNarrow());
    }
  };
  if (cellCount <= passedCells) {
    // Graded cells shrink towards one end; a collision is found there first.
    const bool fromTheTop = kind == Kind::Graded && grading < 1.0;
    for (std::int64_t step = 1; step <= cellCount; ++step) {
      requireAbove(fromTheTop ? cellCount - step + 1 : step);
    }
    return;
  }
  // Too many lines to pass over: two that are the same double are looked for at each end, where
  // the cells are narrowest or the doubles farthest apart, and named when found; without them
  // the axis is refused all the same, its cells not shown to be wide enough.
  for (std::int64_t step = 1; step <= endLines; ++step) {
    requireAbove(step);
    requireAbove(cellCount - step + 1);
  }
  refuse(tooNarrow() + ": cells as narrow as " + describe(narrowest) + " are refused beyond " +
         std::to_string(passedCells) + " cells unless at least " + describe(needed) + " wide");
}

}  // namespace rectmesh
