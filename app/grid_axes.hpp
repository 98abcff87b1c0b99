#pragma once

#include <cstdint>

#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/grid_geometry.hpp>

namespace rectmesh::grid {

/// The node lines of both axes of a rows × columns grid over box, graded by gradeX and gradeY.
struct GridAxes {
  AxisLines x;
  AxisLines y;
};

/// The lines of a rows × columns grid over box, each cell gradeX times as wide and gradeY times
/// as high as the one before, at any 64-bit size and without storing a line. Refuses what
/// GridGeometry::graded refuses, with the GeometryError it would throw (the same axis and fault,
/// checked in the same order), so that the command line words every refusal as before.
[[nodiscard]] GridAxes gradedAxes(std::int64_t rows, std::int64_t columns, const Box& box,
                                  double gradeX, double gradeY);

}  // namespace rectmesh::grid
