#include <rectmesh/mesh/grid_geometry.hpp>

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include <rectmesh/mesh/detail/line_formulas.hpp>

namespace rectmesh {

namespace {

// Shortest text that reads back as the same double, so a refused value is shown as it was given.
std::string describe(double value) {
  std::array<char, 32> text{};
  const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() ? std::string(text.data(), end) : std::string("?");
}

std::string letter(Axis axis) { return axis == Axis::X ? "x" : "y"; }

std::string cellsName(Axis axis) { return axis == Axis::X ? "columns" : "rows"; }

std::string gradingName(Axis axis) { return axis == Axis::X ? "gradeX" : "gradeY"; }

[[noreturn]] void refuse(Axis axis, GeometryFault fault, const std::string& what) {
  throw GeometryError(axis, fault, "GridGeometry: " + what);
}

void requireCells(Axis axis, std::int32_t value) {
  if (value < 1) {
    refuse(axis, GeometryFault::TooFewCells,
           cellsName(axis) + " must be at least 1, got " + std::to_string(value));
  }
}

void requireFinite(Axis axis, const std::string& name, double value) {
  if (!std::isfinite(value)) {
    refuse(axis, GeometryFault::NotFinite, name + " must be finite, got " + describe(value));
  }
}

// Checks one axis of a box: both ends finite, the upper above the lower, the length between
// them a double.
void requireInterval(Axis axis, double lower, double upper) {
  const std::string lowerName = letter(axis) + "0";
  const std::string upperName = letter(axis) + "1";
  requireFinite(axis, "box " + lowerName, lower);
  requireFinite(axis, "box " + upperName, upper);
  if (!(upper > lower)) {
    refuse(axis, GeometryFault::EmptyInterval,
           "box " + upperName + " = " + describe(upper) + " must be above " + lowerName + " = " +
               describe(lower));
  }
  if (!std::isfinite(upper - lower)) {
    refuse(axis, GeometryFault::ExtentTooLarge,
           "box " + upperName + " - " + lowerName + " = " + describe(upper) + " - " +
               describe(lower) + " is beyond the range of a double");
  }
}

void requireGrading(Axis axis, double grading) {
  if (!std::isfinite(grading) || !(grading > 0.0)) {
    refuse(axis, GeometryFault::BadGrading,
           gradingName(axis) + " must be finite and above 0, got " + describe(grading));
  }
}

// The node lines of one axis: cells over [lower, upper], each grading times as long as the one
// before it, by the library's one formula of each kind. Checked by the caller: the ends finite
// and ordered, their distance finite, the grading finite and above 0.
class LineFormula {
 public:
  LineFormula(double lower, double upper, std::int32_t cells, double grading)
      : low(lower), high(upper), count(cells), ratio(grading) {
    if (grading != 1.0) {
      graded.emplace(lower, upper, cells, grading);
    }
  }

  [[nodiscard]] double lower() const noexcept { return low; }
  [[nodiscard]] double upper() const noexcept { return high; }
  [[nodiscard]] std::int32_t cells() const noexcept { return count; }
  [[nodiscard]] double grading() const noexcept { return ratio; }

  /// Line k of 0 .. cells: exactly lower and upper at the ends.
  [[nodiscard]] double operator[](std::int32_t k) const noexcept {
    if (k == 0) {
      return low;
    }
    if (k == count) {
      return high;
    }
    return graded ? (*graded)(k) : detail::uniformLine(low, high, k, count);
  }

 private:
  double low;
  double high;
  std::int32_t count;
  double ratio;
  std::optional<detail::GradedLineFormula> graded;
};

[[noreturn]] void refuseCollapse(Axis axis, const LineFormula& lines, std::int32_t k, double line,
                                 double previous) {
  const std::string name = letter(axis) + " line ";
  std::string what = "the ";
  what.append(std::to_string(lines.cells())).append(" ").append(cellsName(axis));
  what.append(" of ").append(gradingName(axis)).append(" ").append(describe(lines.grading()));
  what.append(" over [").append(describe(lines.lower())).append(", ");
  what.append(describe(lines.upper())).append("] have cells too small to represent: ");
  what.append(name).append(std::to_string(k)).append(" = ").append(describe(line));
  what.append(" is not above ").append(name).append(std::to_string(k - 1)).append(" = ");
  what.append(describe(previous));
  refuse(axis, GeometryFault::CellsTooSmall, what);
}

// Computes the lines one by one and hands each to keep, refusing two that fall on the same
// double: cells far narrower than the box's coordinates, or graded beyond double's range, round
// to nothing, and the mesh would fold.
template <typename Keep>
void walkLines(Axis axis, const LineFormula& lines, Keep keep) {
  double previous = lines[0];
  keep(previous);
  for (std::int32_t k = 1; k <= lines.cells(); ++k) {
    const double line = lines[k];
    if (!(line > previous)) {
      refuseCollapse(axis, lines, k, line, previous);
    }
    keep(line);
    previous = line;
  }
}

// The checks every graded geometry passes before its lines are computed.
void requireGradedInput(std::int32_t rows, std::int32_t columns, const Box& box, double gradeX,
                        double gradeY) {
  requireCells(Axis::Y, rows);
  requireCells(Axis::X, columns);
  requireInterval(Axis::X, box.x0, box.x1);
  requireInterval(Axis::Y, box.y0, box.y1);
  requireGrading(Axis::X, gradeX);
  requireGrading(Axis::Y, gradeY);
}

std::vector<double> keptLines(Axis axis, const LineFormula& lines) {
  std::vector<double> kept;
  kept.reserve(static_cast<std::size_t>(lines.cells()) + 1);
  walkLines(axis, lines, [&kept](double line) { kept.push_back(line); });
  return kept;
}

// Checks a list of node lines: the right length, finite, strictly increasing. what says where
// the lines came from, for the message.
void requireLines(Axis axis, const std::string& what, const std::vector<double>& lines,
                  std::int32_t cells) {
  const std::size_t wanted = static_cast<std::size_t>(cells) + 1;
  if (lines.size() != wanted) {
    refuse(axis, GeometryFault::WrongLineCount,
           what + " has " + std::to_string(lines.size()) + " values; " + std::to_string(cells) +
               " " + cellsName(axis) + " need " + std::to_string(wanted));
  }
  const auto entry = [&what](std::size_t index) {
    std::string name = what;
    name += "[";
    name += std::to_string(index);
    name += "]";
    return name;
  };
  for (std::size_t index = 0; index < lines.size(); ++index) {
    requireFinite(axis, entry(index), lines[index]);
    if (index > 0 && !(lines[index] > lines[index - 1])) {
      refuse(axis, GeometryFault::NotIncreasing,
             entry(index) + " = " + describe(lines[index]) + " is not above " + entry(index - 1) +
                 " = " + describe(lines[index - 1]) + "; node lines must be strictly increasing");
    }
  }
}

}  // namespace

GridGeometry::GridGeometry(std::vector<double> xs, std::vector<double> ys) noexcept
    : xLines(std::move(xs)), yLines(std::move(ys)) {}

GridGeometry GridGeometry::uniform(std::int32_t rows, std::int32_t columns, const Box& box) {
  return graded(rows, columns, box, 1.0, 1.0);
}

GridGeometry GridGeometry::graded(std::int32_t rows, std::int32_t columns, const Box& box,
                                  double gradeX, double gradeY) {
  requireGradedInput(rows, columns, box, gradeX, gradeY);
  std::vector<double> xs = keptLines(Axis::X, LineFormula(box.x0, box.x1, columns, gradeX));
  std::vector<double> ys = keptLines(Axis::Y, LineFormula(box.y0, box.y1, rows, gradeY));
  return {std::move(xs), std::move(ys)};
}

void GridGeometry::checkGraded(std::int32_t rows, std::int32_t columns, const Box& box,
                               double gradeX, double gradeY) {
  requireGradedInput(rows, columns, box, gradeX, gradeY);
  walkLines(Axis::X, LineFormula(box.x0, box.x1, columns, gradeX), [](double /*line*/) {});
  walkLines(Axis::Y, LineFormula(box.y0, box.y1, rows, gradeY), [](double /*line*/) {});
}

GridGeometry GridGeometry::explicitLines(std::int32_t rows, std::int32_t columns,
                                         std::vector<double> xs, std::vector<double> ys) {
  requireCells(Axis::Y, rows);
  requireCells(Axis::X, columns);
  requireLines(Axis::X, "xs", xs, columns);
  requireLines(Axis::Y, "ys", ys, rows);
  return {std::move(xs), std::move(ys)};
}

std::int32_t GridGeometry::rows() const noexcept {
  return static_cast<std::int32_t>(yLines.size() - 1);
}

std::int32_t GridGeometry::columns() const noexcept {
  return static_cast<std::int32_t>(xLines.size() - 1);
}

}  // namespace rectmesh
