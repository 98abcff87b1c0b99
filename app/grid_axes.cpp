#include "grid_axes.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

namespace rectmesh::grid {

namespace {

[[noreturn]] void refuse(Axis axis, GeometryFault fault, const std::string& what) {
  throw GeometryError(axis, fault, "GridGeometry: " + what);
}

void requireCells(Axis axis, std::int64_t cells) {
  if (cells < 1) {
    refuse(axis, GeometryFault::TooFewCells, "cells must be at least 1");
  }
}

void requireInterval(Axis axis, double lower, double upper) {
  if (!std::isfinite(lower) || !std::isfinite(upper)) {
    refuse(axis, GeometryFault::NotFinite, "box corners must be finite");
  }
  if (!(upper > lower)) {
    refuse(axis, GeometryFault::EmptyInterval, "box upper end must be above its lower end");
  }
  if (!std::isfinite(upper - lower)) {
    refuse(axis, GeometryFault::ExtentTooLarge, "box extent is beyond the range of a double");
  }
}

void requireGrading(Axis axis, double grading) {
  if (!std::isfinite(grading) || !(grading > 0.0)) {
    refuse(axis, GeometryFault::BadGrading, "grading must be finite and above 0");
  }
}

// Every other refusal was ruled out before: what AxisLines still refuses is lines too close.
AxisLines axis(Axis which, std::int64_t cells, double lower, double upper, double grading) {
  try {
    return AxisLines::graded(cells, lower, upper, grading);
  } catch (const std::invalid_argument& error) {
    refuse(which, GeometryFault::CellsTooSmall, error.what());
  }
}

}  // namespace

GridAxes gradedAxes(std::int64_t rows, std::int64_t columns, const Box& box, double gradeX,
                    double gradeY) {
  // In GridGeometry's order, so that a command line with two faults is told the same one.
  requireCells(Axis::Y, rows);
  requireCells(Axis::X, columns);
  requireInterval(Axis::X, box.x0, box.x1);
  requireInterval(Axis::Y, box.y0, box.y1);
  requireGrading(Axis::X, gradeX);
  requireGrading(Axis::Y, gradeY);
  AxisLines x = axis(Axis::X, columns, box.x0, box.x1, gradeX);
  AxisLines y = axis(Axis::Y, rows, box.y0, box.y1, gradeY);
  return {std::move(x), std::move(y)};
}

}  // namespace rectmesh::grid
