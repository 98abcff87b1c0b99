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

/// A box's extent and grading along z, beside the Box that holds its x and y.
struct Depth {
  double z0 = 0.0;
  double z1 = 1.0;
  double gradeZ = 1.0;
};

/// The node lines of the three axes of a box.
struct BoxAxes {
  AxisLines x;
  AxisLines y;
  AxisLines z;
};

/// The lines of a rows × columns × layers box over box and depth.z0 .. depth.z1, graded along x
/// and y as gradedAxes grades them and along z by depth.gradeZ. Refuses with the GeometryError
/// gradedAxes would throw, z (Axis::Z) checked after x and y in each check.
[[nodiscard]] BoxAxes gradedBoxAxes(std::int64_t rows, std::int64_t columns, std::int64_t layers,
                                    const Box& box, double gradeX, double gradeY,
                                    const Depth& depth);

}  // namespace rectmesh::grid
