/*
 * Turns a box, its cell counts and its gradings into the graded lines of two or three axes.
 * gradedAxes gathers one request per axis, and graded checks them all before it has any lines
 * built. A refusal leaves as a GeometryError carrying the axis and the kind of fault, so the order
 * of the checks decides which of several faults is told.
 */
#include "grid_axes.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>

namespace rectmesh::grid {

namespace {

[[noreturn]] void refuse(Axis axis, GeometryFault fault, const std::string& what) {
  throw GeometryError(axis, fault, "GridGeometry: " + what);
}

// One axis as the command line gives it.
struct AxisRequest {
  Axis axis = Axis::X;
  std::int64_t cells = 0;
  double lower = 0.0;
  double upper = 1.0;
  double grading = 1.0;
};

void requireCells(const AxisRequest& request) {
  if (request.cells < 1) {
    refuse(request.axis, GeometryFault::TooFewCells, "cells must be at least 1");
  }
}

void requireInterval(const AxisRequest& request) {
  if (!std::isfinite(request.lower) || !std::isfinite(request.upper)) {
    refuse(request.axis, GeometryFault::NotFinite, "box corners must be finite");
  }
  // Equal ends are refused too. NaN was ruled out above.
  if (!(request.upper > request.lower)) {
    refuse(request.axis, GeometryFault::EmptyInterval, "box upper end must be above its lower end");
  }
  // Two finite corners can still be too far apart: from -1e308 to 1e308 the difference overflows
  // to infinity.
  if (!std::isfinite(request.upper - request.lower)) {
    refuse(request.axis, GeometryFault::ExtentTooLarge,
           "box extent is beyond the range of a double");
  }
}

void requireGrading(const AxisRequest& request) {
  if (!std::isfinite(request.grading) || !(request.grading > 0.0)) {
    refuse(request.axis, GeometryFault::BadGrading, "grading must be finite and above 0");
  }
}

// Every other refusal was ruled out before: what AxisLines still refuses is lines too close.
AxisLines lines(const AxisRequest& request) {
  try {
    return AxisLines::graded(request.cells, request.lower, request.upper, request.grading);
  } catch (const std::invalid_argument& error) {
    refuse(request.axis, GeometryFault::CellsTooSmall, error.what());
  }
}

// Each check over every axis, x first, before the next: the cheap faults are told before lines
// are worked out. Cells are checked first, rows before columns, as GridGeometry does.
template <std::size_t N>
std::array<AxisLines, N> graded(const std::array<AxisRequest, N>& requests) {
  // Index 1 is y, the rows, and index 0 is x, the columns: with cells {0, 0} the fault told is
  // y's.
  requireCells(requests[1]);
  requireCells(requests[0]);
  if constexpr (N == 3) {
    requireCells(requests[2]);
  }
  for (const AxisRequest& request : requests) {
    requireInterval(request);
  }
  for (const AxisRequest& request : requests) {
    requireGrading(request);
  }
  // The braces evaluate their items left to right, so x's lines are built, or refused, first.
  // Building in place also spares AxisLines a default constructor.
  return [&requests]<std::size_t... Axis>(std::index_sequence<Axis...>) {
    return std::array<AxisLines, N>{lines(requests[Axis])...};
  }
  (std::make_index_sequence<N>());
}

}  // namespace

template <std::size_t D>
std::array<AxisLines, D> gradedAxes(const std::array<std::int64_t, D>& cells, const Box& box,
                                    double gradeX, double gradeY, const Depth& depth) {
  // The order x, y, z is what graded's indices rely on. In two dimensions z is filled with 0 cells
  // but never copied into requests, so it is not checked; cells[D - 1] keeps the index inside the
  // array for both sizes.
  const std::array<AxisRequest, 3> all{
      AxisRequest{Axis::X, cells[0], box.x0, box.x1, gradeX},
      AxisRequest{Axis::Y, cells[1], box.y0, box.y1, gradeY},
      AxisRequest{Axis::Z, D == 3 ? cells[D - 1] : 0, depth.z0, depth.z1, depth.gradeZ},
  };
  std::array<AxisRequest, D> requests{};
  std::copy_n(all.begin(), D, requests.begin());
  return graded(requests);
}

// The template's body is visible only in this source file, so other sources can link to just the
// sizes instantiated here.
template std::array<AxisLines, 2> gradedAxes<2>(const std::array<std::int64_t, 2>&, const Box&,
                                                double, double, const Depth&);
template std::array<AxisLines, 3> gradedAxes<3>(const std::array<std::int64_t, 3>&, const Box&,
                                                double, double, const Depth&);

}  // namespace rectmesh::grid
