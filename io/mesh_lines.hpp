#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/elements/point.hpp>
#include <rectmesh/io/block_writer.hpp>
#include <rectmesh/io/progress.hpp>
#include <rectmesh/mesh/connectivity_view.hpp>

// The pieces of text that several formats share, written the same way in each.

namespace rectmesh::io {

/// "rectmesh: ROWS x COLUMNS quadrilaterals", the title of the formats that carry one, without a
/// line end.
inline void writeTitle(BlockWriter& w, ConnectivityView mesh) {
  w.text("rectmesh: ");
  w.integer(mesh.rows());
  w.text(" x ");
  w.integer(mesh.columns());
  w.text(" quadrilaterals");
}

/// "x y 0" and the line's end: a position in the plane, the z of the plane being 0.
inline void writePointLine(BlockWriter& w, const Point& point) {
  w.shortest(point.x);
  w.character(' ');
  w.shortest(point.y);
  w.text(" 0\n");
}

/// One line "x y 0" per position, in node order: the point lines of the VTK and Gmsh 4.1 formats.
inline void writePointLines(BlockWriter& w, ProgressMeter& meter,
                            std::span<const Point> positions) {
  for (const Point& point : positions) {
    writePointLine(w, point);
    meter.advance();
  }
}

/// One line "k x y 0" per position, k being the node number (from 1): the node lines of Gmsh 2.2.
inline void writeNumberedPointLines(BlockWriter& w, ProgressMeter& meter,
                                    std::span<const Point> positions) {
  NodeNumber node = 0;
  for (const Point& point : positions) {
    w.integer(++node);
    w.character(' ');
    writePointLine(w, point);
    meter.advance();
  }
}

/// One line per element: its number (from 1), afterNumber, then its corners' node numbers, each
/// after separator.
inline void writeElementLines(BlockWriter& w, ProgressMeter& meter, ConnectivityView mesh,
                              std::string_view separator, std::string_view afterNumber = {}) {
  for (std::int32_t index = 0; index < mesh.elementCount(); ++index) {
    w.integer(index + 1);
    // An empty view may have no data, which BlockWriter::text must not copy from.
    if (!afterNumber.empty()) {
      w.text(afterNumber);
    }
    for (const NodeNumber node : mesh.nodes(index)) {
      w.text(separator);
      w.integer(node);
    }
    w.character('\n');
    meter.advance();
  }
}

}  // namespace rectmesh::io
