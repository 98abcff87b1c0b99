#pragma once

namespace rectmesh {

/// A point of the element's plane, kept as a plain value.
struct Point {
  double x = 0.0;
  double y = 0.0;
};

/// A point in space, for the nodes of a box.
struct Point3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

}  // namespace rectmesh
