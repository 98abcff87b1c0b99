#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <rectmesh/elements/point.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/pipeline/block_buffer.hpp>
#include <rectmesh/io/sources/grid_digits.hpp>

// The pieces of text that several formats share, written the same way in each, into the blocks
// of a BlockPlan.

namespace rectmesh::io {

/// Items a block of text holds: about 100 KiB of lines, large enough for one write a block, small
/// enough for a few blocks a thread.
inline constexpr std::uint64_t TextItemsPerBlock = 4096;

/// "rectmesh: ROWS x COLUMNS quadrilaterals" or "rectmesh: LAYERS x ROWS x COLUMNS hexahedra",
/// of other cells "rectmesh: ROWS x COLUMNS boxes of triangle cells" (the type's name), the
/// title of the formats that carry one, without a line end.
[[nodiscard]] inline std::string titleOf(const MeshSource& source) {
  std::string title = "rectmesh: ";
  if (source.dimension() == 3) {
    title += std::to_string(source.layers()) + " x ";
  }
  title += std::to_string(source.rows()) + " x " + std::to_string(source.columns());
  if (source.cellType() == CellType::Quad || source.cellType() == CellType::Hexahedron) {
    title += source.dimension() == 3 ? " hexahedra" : " quadrilaterals";
  } else {
    title += " boxes of ";
    title += source.cell().name;
    title += " cells";
  }
  return title;
}

/// How a format lays out a node's line: its number first or not, what stands between the fields,
/// and whether a point of the plane ends in a zero z or has none.
struct PointLine {
  bool numbered = false;
  std::string_view separator = " ";
  bool planeZero = true;
};

/// "x y 0" or "x y z": the VTK formats' and Gmsh 4.1's.
inline constexpr PointLine CoordinatesLine{};
/// "k x y 0" or "k x y z": Gmsh 2.2's.
inline constexpr PointLine NumberedLine{true, " ", true};
/// "k, x, y" or "k, x, y, z": Abaqus's.
inline constexpr PointLine AbaqusLine{true, ", ", false};

/// The lines of nodes first .. first + count - 1 (numbers from 1) as form lays them out, each with
/// a line end: from the digits of the lines when source is a grid or a box (GridDigits),
/// otherwise from each position; the same bytes either way.
inline void putPointLines(BlockBuffer& out, const MeshSource& source, GlobalNumber first,
                          std::uint64_t count, const PointLine& form = CoordinatesLine) {
  const std::string_view separator = form.separator;
  const std::size_t field = MaxNumberChars + separator.size();
  // The longest line: a number, three coordinates, their separators and the line end.
  const std::size_t longestLine = 4 * field + 1;
  GlobalNumber number = first;
  const auto put = [&separator](char* end, const LineDigits& digits) {
    std::memcpy(end, separator.data(), separator.size());
    return digits.put(end + separator.size());
  };
  const auto start = [&form, &separator, &number](char* end) {
    if (form.numbered) {
      end = putInteger(end, number++);
      std::memcpy(end, separator.data(), separator.size());
      end += separator.size();
    }
    return end;
  };
  // The plane's z, 0, is written where the form has one.
  const bool withZ = source.dimension() == 3 || form.planeZero;
  const auto putDigits = [&](const auto& mesh) {
    const GridDigits digits(mesh, first, count);
    char* const begin = out.reserve(count * longestLine);
    char* end = begin;
    digits.forEachNode([&](const LineDigits& x, const LineDigits& y, const LineDigits& z) {
      end = put(x.put(start(end)), y);
      if (withZ) {
        end = put(end, z);
      }
      *end++ = '\n';
    });
    out.commit(static_cast<std::size_t>(end - begin));
  };
  if (const StructuredMesh<2>* plane = source.structured<2>()) {
    putDigits(*plane);
    return;
  }
  if (const StructuredMesh<3>* box = source.structured<3>()) {
    putDigits(*box);
    return;
  }
  readPositions(source, first, count, [&](std::span<const Point3> points) {
    for (const auto& point : points) {
      if (form.numbered) {
        out.integer(number++);
        out.text(separator);
      }
      out.shortest(point.x);
      out.text(separator);
      out.shortest(point.y);
      if (source.dimension() == 3) {
        out.text(separator);
        out.shortest(point.z);
      } else if (form.planeZero) {
        out.text(separator);
        out.character('0');
      }
      out.character('\n');
    }
  });
}

}  // namespace rectmesh::io
