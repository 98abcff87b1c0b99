#pragma once

#include <span>

#include <rectmesh/elements/point.hpp>
#include <rectmesh/io/block_writer.hpp>
#include <rectmesh/io/progress.hpp>

namespace rectmesh::io {

/// Writes one line "x y 0" per position, in node order, the z of the plane being 0: the point
/// lines of the VTK and Gmsh formats.
inline void writePointLines(BlockWriter& w, ProgressMeter& meter,
                            std::span<const Point> positions) {
  for (const Point& point : positions) {
    w.shortest(point.x);
    w.character(' ');
    w.shortest(point.y);
    w.text(" 0\n");
    meter.advance();
  }
}

}  // namespace rectmesh::io
