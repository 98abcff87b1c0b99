#pragma once

namespace rectmesh {

/// A point of the element's plane, kept as a plain value.
struct Point {
  double x = 0.0;
  double y = 0.0;
};

}  // namespace rectmesh
