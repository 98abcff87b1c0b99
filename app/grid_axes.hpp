#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/grid_geometry.hpp>

namespace rectmesh::grid {

/// A box's extent and grading along z, beside the Box that holds its x and y.
struct Depth {
  double z0 = 0.0;
  double z1 = 1.0;
  double gradeZ = 1.0;
};

/// The node lines of a mesh of cells[a] cells along each axis a (x, y and, in a box, z) over box
/// (and depth.z0 .. depth.z1 along z), each cell gradeX times as wide, gradeY times as high and
/// depth.gradeZ times as deep as the one before, at any 64-bit size and without storing a line.
/// Refuses what GridGeometry::graded refuses, with the GeometryError it would throw (the same
/// axis and fault, checked in the same order: cells of y, x, then z; then each further check
/// over x, y, z), so that the command line words every refusal as before.
template <std::size_t D>
[[nodiscard]] std::array<AxisLines, D> gradedAxes(const std::array<std::int64_t, D>& cells,
                                                  const Box& box, double gradeX, double gradeY,
                                                  const Depth& depth = {});

extern template std::array<AxisLines, 2> gradedAxes<2>(const std::array<std::int64_t, 2>&,
                                                       const Box&, double, double, const Depth&);
extern template std::array<AxisLines, 3> gradedAxes<3>(const std::array<std::int64_t, 3>&,
                                                       const Box&, double, double, const Depth&);

}  // namespace rectmesh::grid
