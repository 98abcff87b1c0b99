#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace rectmesh {

/// An axis-aligned box [x0, x1] × [y0, y1].
struct Box {
  double x0 = 0.0;
  double y0 = 0.0;
  double x1 = 1.0;
  double y1 = 1.0;
};

/// Where the node columns and node rows of a rows × columns grid lie: the x of each of the
/// columns + 1 node columns and the y of each of the rows + 1 node rows, strictly increasing.
///
/// Every factory refuses bad input with std::invalid_argument naming what is wrong, before it
/// builds anything: dimensions below 1, a box with x1 <= x0 or y1 <= y0, a non-finite number, a
/// grading <= 0 or non-finite, a list of the wrong length or not strictly increasing.
class GridGeometry {
 public:
  /// Cells of equal width and of equal height over box.
  [[nodiscard]] static GridGeometry uniform(std::int32_t rows, std::int32_t columns,
                                            const Box& box);

  /// Cells in geometric progression over box: each cell gradeX times as wide as the one to its
  /// left and gradeY times as high as the one below it, the first and last node lines exactly on
  /// the box. A grading of 1 is uniform.
  [[nodiscard]] static GridGeometry graded(std::int32_t rows, std::int32_t columns, const Box& box,
                                           double gradeX, double gradeY);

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
