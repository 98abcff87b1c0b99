#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace rectmesh {

/// An axis-aligned box [x0, x1] × [y0, y1].
struct Box {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 1.0;
  double y1 = 1.0;
};

/// The axis a geometry refusal concerns: x for columns and their lines, y for rows, z for a box's
/// layers.
enum class Axis { X, Y, Z };

/// What is wrong with a refused geometry, so that a caller can say it in its own users' words.
enum class GeometryFault {
  TooFewCells,     ///< rows or columns below 1
  NotFinite,       ///< a box corner or node line that is infinite or NaN
  EmptyInterval,   ///< a box whose upper end is not above its lower end
  ExtentTooLarge,  ///< a box whose width or height is beyond double's range
  BadGrading,      ///< a grading not above 0, or not finite
  CellsTooSmall,   ///< box and grading put two node lines on the same double
  WrongLineCount,  ///< explicit node lines of the wrong number
  NotIncreasing,   ///< explicit node lines not strictly increasing
};

/// A geometry refused: what() says in full what is wrong ("GridGeometry: ..."), axis() and
/// fault() say where and what.
class GeometryError : public std::invalid_argument {
 public:
  GeometryError(Axis axis, GeometryFault fault, const std::string& message)
      : std::invalid_argument(message), where(axis), kind(fault) {}

  [[nodiscard]] Axis axis() const noexcept { return where; }
  [[nodiscard]] GeometryFault fault() const noexcept { return kind; }

 private:
  Axis where;
  GeometryFault kind;
};

/// Where the node columns and node rows of a rows × columns grid lie: the x of each of the
/// columns + 1 node columns and the y of each of the rows + 1 node rows, strictly increasing.
///
/// Every factory refuses bad input with GeometryError (a std::invalid_argument) naming what is
/// wrong, before it builds anything: dimensions below 1, a box with x1 <= x0 or y1 <= y0 or a
/// width or height beyond double's range, a non-finite number, a grading <= 0 or non-finite,
/// cells too small to represent, a list of the wrong length or not strictly increasing.
class GridGeometry {
 public:
  /// Cells of equal width and of equal height over box: line k of n is the double nearest
  /// x0 + (x1 - x0) k / n (whole numbers over a box of unit cells).
  [[nodiscard]] static GridGeometry uniform(std::int32_t rows, std::int32_t columns,
                                            const Box& box);

  /// Cells in geometric progression over box: each cell gradeX times as wide as the one to its
  /// left and gradeY times as high as the one below it, the first and last node lines exactly on
  /// the box and line k of n the double nearest x0 + (x1 - x0) (g^k - 1) / (g^n - 1). A grading
  /// of 1 is uniform, with uniform's lines.
  [[nodiscard]] static GridGeometry graded(std::int32_t rows, std::int32_t columns, const Box& box,
                                           double gradeX, double gradeY);

  /// Throws the GeometryError that graded would throw for the same arguments, without keeping
  /// any lines: for a caller that checks its input long before it builds.
  static void checkGraded(std::int32_t rows, std::int32_t columns, const Box& box, double gradeX,
                          double gradeY);

  /// Node lines given one by one: columns + 1 x values and rows + 1 y values.
  [[nodiscard]] static GridGeometry explicitLines(std::int32_t rows, std::int32_t columns,
                                                  std::vector<double> xs, std::vector<double> ys);

  [[nodiscard]] std::int32_t rows() const noexcept;
  [[nodiscard]] std::int32_t columns() const noexcept;
  /// The x of node column 0 .. columns.
  [[nodiscard]] std::span<const double> xs() const noexcept { return xLines; }
  /// The y of node row 0 .. rows.
  [[nodiscard]] std::span<const double> ys() const noexcept { return yLines; }

 private:
  GridGeometry(std::vector<double> xs, std::vector<double> ys) noexcept;

  std::vector<double> xLines;
  std::vector<double> yLines;
};

}  // namespace rectmesh
