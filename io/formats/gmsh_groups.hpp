#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/pipeline/block_buffer.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>

// What both Gmsh writers (MSH 4.1 and 2.2) give a mesh alike: its physical groups, the entities
// (elementary tags) that hold its elements, and the blocks of lines or records that put them in
// a file. Items are numbered from 0 within their run, as BlockPlan hands them out.

namespace rectmesh::io::gmsh {

/// Gmsh's element type of the cells of source, and of the faces on its sides (cellInfo's).
[[nodiscard]] inline int cellType(const MeshSource& source) noexcept {
  return source.cell().gmshType;
}
[[nodiscard]] inline int faceType(const MeshSource& source) noexcept {
  return cellInfo(source.cell().faceType).gmshType;
}

/// The tag of the physical group named for side (from 0, in the order of sideNameOf), and of
/// the entity (a curve in 2-D, a surface in 3-D) that holds its faces: 1 to 4, or 1 to 6.
[[nodiscard]] constexpr int sideTag(std::size_t side) noexcept {
  return static_cast<int>(side) + 1;
}

/// The tag of the physical group named domain, which holds the cells, and of the entity (the
/// surface in 2-D, the volume in 3-D) that holds them: the next after the sides' (5 or 7). Gmsh
/// numbers the entities of each dimension apart, but readers that number regions by entity tag
/// alone would take a surface 1 for the bottom curve's region, so no entity shares its tag.
[[nodiscard]] constexpr int domainTag(int dimension) noexcept {
  return static_cast<int>(sidesOf(dimension).size()) + 1;
}

/// How the numbers of a block go into the file: as ASCII lines, or as MSH 4.1 binary records
/// (every tag a little-endian 8-byte size_t, every coordinate a little-endian double).
enum class Encoding : std::uint8_t { Text, Binary };

/// The faces of all sides.
[[nodiscard]] std::uint64_t sideFaceCount(const MeshSource& source) noexcept;

/// The element tag of the face before the first of side: the faces are numbered on after the
/// elements, side after side.
[[nodiscard]] GlobalNumber tagBeforeSide(const MeshSource& source, std::size_t side) noexcept;

/// The $PhysicalNames section (ASCII in every version): the sides one dimension below the cells
/// (lines in 2-D, surfaces in 3-D), domain as the cells' dimension.
[[nodiscard]] std::string physicalNames(int dimension);

/// Node tags first + 1 .. first + count, one a line or one size_t each.
void putNodeTags(std::uint64_t first, std::uint64_t count, Encoding encoding, BlockBuffer& out);

/// The positions of nodes first + 1 .. first + count: "x y z" lines or three doubles each.
void putNodeCoordinates(const MeshSource& source, std::uint64_t first, std::uint64_t count,
                        Encoding encoding, BlockBuffer& out);

/// MSH 2.2's node lines "k x y z" for nodes first + 1 .. first + count.
void putNumberedNodeLines(const MeshSource& source, std::uint64_t first, std::uint64_t count,
                          BlockBuffer& out);

/// Elements first + 1 .. first + count, each its tag then its corners: a line "k" + afterNumber +
/// " n1 n2 ...", or a size_t each. afterNumber is for text only (MSH 2.2's type and tags) and
/// must be empty in binary.
void putElements(const MeshSource& source, std::uint64_t first, std::uint64_t count,
                 std::string_view afterNumber, Encoding encoding, BlockBuffer& out);

/// Faces offset .. offset + count - 1 of side, each its tag (counting on from
/// tagBeforeSide(source, side)) then its nodes, as putElements puts an element.
void putSideFaces(const MeshSource& source, std::size_t side, std::uint64_t offset,
                  std::uint64_t count, std::string_view afterNumber, Encoding encoding,
                  BlockBuffer& out);

/// What each of the four above puts for all its items: the node tags of count nodes, the
/// coordinates and MSH 2.2's node lines of all of source's nodes, all its elements and all of
/// side's faces, with afterNumber afterChars long; nothing when only formatting them tells.
[[nodiscard]] std::optional<FileSize> nodeTagsBytes(std::uint64_t count, Encoding encoding);
[[nodiscard]] std::optional<FileSize> nodeCoordinatesBytes(const MeshSource& source,
                                                           Encoding encoding);
[[nodiscard]] std::optional<FileSize> numberedNodeLinesBytes(const MeshSource& source);
[[nodiscard]] std::optional<FileSize> elementsBytes(const MeshSource& source,
                                                    std::uint64_t afterChars, Encoding encoding);
[[nodiscard]] std::optional<FileSize> sideFacesBytes(const MeshSource& source, std::size_t side,
                                                     std::uint64_t afterChars, Encoding encoding);

}  // namespace rectmesh::io::gmsh
