#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <rectmesh/elements/point.hpp>
#include <rectmesh/io/block_buffer.hpp>
#include <rectmesh/io/mesh_source.hpp>

// The pieces of text that several formats share, written the same way in each, into the blocks
// of a BlockPlan.

namespace rectmesh::io {

/// Items a block of text holds: about 100 KiB of lines, large enough for one write a block, small
/// enough for a few blocks a thread.
inline constexpr std::uint64_t TextItemsPerBlock = 4096;

/// "rectmesh: ROWS x COLUMNS quadrilaterals", the title of the formats that carry one, without a
/// line end.
[[nodiscard]] inline std::string titleOf(const MeshSource& source) {
  return "rectmesh: " + std::to_string(source.rows()) + " x " + std::to_string(source.columns()) +
         " quadrilaterals";
}

/// "x y 0": a point line of the VTK and Gmsh formats, without a line end.
inline void putPoint(BlockBuffer& out, const Point& point) {
  out.shortest(point.x);
  out.character(' ');
  out.shortest(point.y);
  out.text(" 0");
}

}  // namespace rectmesh::io
