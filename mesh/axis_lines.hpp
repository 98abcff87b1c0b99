#pragma once

#include <cassert>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace rectmesh {

namespace detail {
class GradedLineFormula;
}  // namespace detail

/// The node lines of one axis of a structured grid: cells() + 1 coordinates, strictly
/// increasing, line 0 exactly lower() and line cells() exactly upper(). Uniform and graded lines
/// are closed forms of the line number, so an axis of 10^9 cells holds no line at all; explicit
/// lines are stored (shared between copies, never changed).
///
/// Every factory refuses bad input with std::invalid_argument naming the value: cells below 1,
/// a non-finite end, upper <= lower, an extent upper - lower beyond the largest double, a
/// grading <= 0 or non-finite, lines not finite or not strictly increasing, and cells so narrow
/// against the coordinates that two lines would be the same double.
class AxisLines {
 public:
  /// cells cells of equal width from lower to upper: line k is the double nearest
  /// lower + (upper - lower) × k / n (unit cells from 0 to n give the whole numbers 0 .. n,
  /// exactly); the same doubles as GridGeometry::uniform.
  ///
  /// Distinct lines are checked in closed form: accepted outright when the width is at least
  /// the gap between doubles at the larger end plus two ulps of the extent, which no rounding of
  /// a line closes. Narrower cells cost a pass over the lines (no storage) on an axis of up to
  /// 2^20 cells; a longer one is refused, naming two equal lines at its ends where there are
  /// some, so that the check takes the same short time however many cells are asked for.
  [[nodiscard]] static AxisLines uniform(std::int64_t cells, double lower, double upper);

  /// cells cells in geometric progression from lower to upper, each grading times as wide as the
  /// one before (Gmsh's transfinite Progression): line k is the double nearest the point at the
  /// fraction (g^k - 1) / (g^n - 1) of the way (see mesh/detail/line_formulas.hpp for how far that
  /// is proven), the same doubles as GridGeometry::graded. A grading of 1 is uniform.
  ///
  /// Distinct lines are checked as for uniform: in closed form from the narrowest cell against
  /// a bound of the rounding error, otherwise by a pass from the narrow end, or for more than
  /// 2^20 cells refused after a look at the lines of each end.
  [[nodiscard]] static AxisLines graded(std::int64_t cells, double lower, double upper,
                                        double grading);

  /// The node lines given one by one: lines.size() - 1 cells (so at least 2 values), checked in
  /// one pass, then stored.
  [[nodiscard]] static AxisLines explicitLines(std::vector<double> lines);

  /// Cells along the axis, at least 1; node lines are 0 .. cells().
  [[nodiscard]] std::int64_t cells() const noexcept { return cellCount; }

  /// Line 0.
  [[nodiscard]] double lower() const noexcept { return lowerEnd; }

  /// Line cells().
  [[nodiscard]] double upper() const noexcept { return upperEnd; }

  /// The coordinate of node line `line`; throws std::out_of_range, naming the line and the
  /// range, unless 0 <= line <= cells().
  [[nodiscard]] double at(std::int64_t line) const;

  /// The coordinate of node line `line`, unchecked: keep line in 0 .. cells().
  [[nodiscard]] double operator[](std::int64_t line) const noexcept {
    assert(line >= 0 && line <= cellCount);
    if (line == 0) {
      return lowerEnd;
    }
    if (line == cellCount) {
      return upperEnd;
    }
    switch (kind) {
      case Kind::Uniform:
        return uniformLine(line);
      case Kind::Graded:
        return gradedLine(line);
      case Kind::Explicit:
        break;
    }
    return (*stored)[static_cast<std::size_t>(line)];
  }

  /// Lines first .. first + out.size() - 1 into out; throws std::out_of_range, naming the range,
  /// writing nothing, when they are not all within 0 .. cells().
  void fill(std::int64_t first, std::span<double> out) const;

 private:
  // How line k is worked out.
  enum class Kind : std::uint8_t { Uniform, Graded, Explicit };

  AxisLines(Kind how, std::int64_t cells, double lower, double upper) noexcept;

  [[nodiscard]] double uniformLine(std::int64_t line) const noexcept;
  [[nodiscard]] double gradedLine(std::int64_t line) const noexcept;

  // Refuses the axis, naming the first two lines that are not strictly increasing, with a pass
  // over every line from the narrow end; an axis too long for that is refused, naming two such
  // lines where its ends have them, naming its narrowest cell and the width needed otherwise.
  void requireDistinctLines(const char* what, double narrowest, double needed) const;

  Kind kind;
  std::int64_t cellCount;
  double cellsAsDouble;
  double lowerEnd;
  double upperEnd;
  double grading = 1.0;
  std::shared_ptr<const detail::GradedLineFormula> gradedLines;
  std::shared_ptr<const std::vector<double>> stored;
};

}  // namespace rectmesh
