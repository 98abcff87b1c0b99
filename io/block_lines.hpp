#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <rectmesh/elements/point.hpp>
#include <rectmesh/io/block_buffer.hpp>
#include <rectmesh/io/grid_digits.hpp>
#include <rectmesh/io/mesh_source.hpp>

// The pieces of text that several formats share, written the same way in each, into the blocks
// of a BlockPlan.

namespace rectmesh::io {

/// Items a block of text holds: about 100 KiB of lines, large enough for one write a block, small
/// enough for a few blocks a thread.
inline constexpr std::uint64_t TextItemsPerBlock = 4096;

/// "rectmesh: ROWS x COLUMNS quadrilaterals" or "rectmesh: LAYERS x ROWS x COLUMNS hexahedra",
/// the title of the formats that carry one, without a line end.
[[nodiscard]] inline std::string titleOf(const MeshSource& source) {
  std::string title = "rectmesh: ";
  if (source.shape() == CellShape::Hexahedron) {
    title += std::to_string(source.layers()) + " x ";
  }
  title += std::to_string(source.rows()) + " x " + std::to_string(source.columns());
  title += source.shape() == CellShape::Hexahedron ? " hexahedra" : " quadrilaterals";
  return title;
}

/// "x y 0" or "x y z": a point line of the VTK and Gmsh formats, without a line end.
inline void putPoint(BlockBuffer& out, const Point& point) {
  out.shortest(point.x);
  out.character(' ');
  out.shortest(point.y);
  out.text(" 0");
}

inline void putPoint(BlockBuffer& out, const Point3& point) {
  out.shortest(point.x);
  out.character(' ');
  out.shortest(point.y);
  out.character(' ');
  out.shortest(point.z);
}

/// "x y 0" (of a box "x y z") and a line end for each of nodes first .. first + count - 1 (numbers
/// from 1): from the digits of the lines when source is a grid or a box (GridDigits), otherwise
/// from each position; the same bytes either way.
inline void putPointLines(BlockBuffer& out, const MeshSource& source, GlobalNumber first,
                          std::uint64_t count) {
  if (const StructuredGrid* grid = source.grid()) {
    // The longest line: two numbers, " ", " 0" and the line end.
    constexpr std::size_t longestLine = 2 * MaxNumberChars + 4;
    const GridDigits digits(*grid, first, count);
    char* const start = out.reserve(count * longestLine);
    char* end = start;
    digits.forEachNode([&end](const LineDigits& x, const LineDigits& y) {
      end = x.put(end);
      *end++ = ' ';
      end = y.put(end);
      *end++ = ' ';
      *end++ = '0';
      *end++ = '\n';
    });
    out.commit(static_cast<std::size_t>(end - start));
    return;
  }
  if (const StructuredBox* box = source.box()) {
    // The longest line: three numbers, two spaces and the line end.
    constexpr std::size_t longestLine = 3 * MaxNumberChars + 3;
    const GridDigits digits(*box, first, count);
    char* const start = out.reserve(count * longestLine);
    char* end = start;
    digits.forEachNodeInSpace(
        [&end](const LineDigits& x, const LineDigits& y, const LineDigits& z) {
          end = x.put(end);
          *end++ = ' ';
          end = y.put(end);
          *end++ = ' ';
          end = z.put(end);
          *end++ = '\n';
        });
    out.commit(static_cast<std::size_t>(end - start));
    return;
  }
  readPositions(source, first, count, [&out](auto points) {
    for (const auto& point : points) {
      putPoint(out, point);
      out.character('\n');
    }
  });
}

}  // namespace rectmesh::io
