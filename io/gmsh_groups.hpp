#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <rectmesh/io/block_buffer.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/global_number.hpp>

// What both Gmsh writers (MSH 4.1 and 2.2) give a mesh alike: its physical groups, the entities
// (elementary tags) that hold its elements, and the blocks of lines or records that put them in
// a file. Items are numbered from 0 within their run, as BlockPlan hands them out.

namespace rectmesh::io::gmsh {

/// Gmsh's element type of a 2-node line.
inline constexpr int LineType = 1;
/// Gmsh's element type of a 4-node quadrangle.
inline constexpr int QuadType = 3;

/// The tag of the physical group named for side, and of the curve entity that holds its edges:
/// 1 to 4 in the order of Sides.
[[nodiscard]] constexpr int sideTag(Side side) noexcept { return static_cast<int>(side) + 1; }

/// The physical group named domain, which holds the quads.
inline constexpr int DomainGroup = 5;

/// The surface entity that holds the quads. Gmsh numbers the entities of each dimension apart,
/// but readers that number regions by entity tag alone would take a surface 1 for the bottom
/// curve's region, so no curve shares its tag.
inline constexpr int SurfaceTag = 5;

/// How the numbers of a block go into the file: as ASCII lines, or as MSH 4.1 binary records
/// (every tag a little-endian 8-byte size_t, every coordinate a little-endian double).
enum class Encoding : std::uint8_t { Text, Binary };

/// The boundary edges of all four sides.
[[nodiscard]] std::uint64_t edgeCount(const MeshSource& source) noexcept;

/// The element tag of the edge before the first of side: the lines are numbered on after the
/// elements, side after side.
[[nodiscard]] GlobalNumber tagBeforeSide(const MeshSource& source, Side side) noexcept;

/// The $PhysicalNames section (ASCII in every version): the four sides as lines (dimension 1),
/// domain as a surface.
[[nodiscard]] std::string physicalNames();

/// Node tags first + 1 .. first + count, one a line or one size_t each.
void putNodeTags(std::uint64_t first, std::uint64_t count, Encoding encoding, BlockBuffer& out);

/// The positions of nodes first + 1 .. first + count: "x y 0" lines or three doubles each.
void putNodeCoordinates(const MeshSource& source, std::uint64_t first, std::uint64_t count,
                        Encoding encoding, BlockBuffer& out);

/// MSH 2.2's node lines "k x y 0" for nodes first + 1 .. first + count.
void putNumberedNodeLines(const MeshSource& source, std::uint64_t first, std::uint64_t count,
                          BlockBuffer& out);

/// Elements first + 1 .. first + count, each its tag then its four corners: a line "k" +
/// afterNumber + " n1 n2 n3 n4", or five size_t. afterNumber is for text only (MSH 2.2's type and
/// tags) and must be empty in binary.
void putElements(const MeshSource& source, std::uint64_t first, std::uint64_t count,
                 std::string_view afterNumber, Encoding encoding, BlockBuffer& out);

/// Edges offset .. offset + count - 1 of side, each its tag (counting on from
/// tagBeforeSide(source, side)) then its two nodes, as putElements puts an element.
void putEdges(const MeshSource& source, Side side, std::uint64_t offset, std::uint64_t count,
              std::string_view afterNumber, Encoding encoding, BlockBuffer& out);

}  // namespace rectmesh::io::gmsh
