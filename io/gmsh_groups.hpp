#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include <rectmesh/io/block_writer.hpp>
#include <rectmesh/io/progress.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>

// What both Gmsh writers (MSH 4.1 and 2.2) give a mesh alike: its physical groups, the entities
// (elementary tags) that hold its elements, and the lines that put them in a file.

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

/// The boundary edges of all four sides.
[[nodiscard]] std::uint64_t edgeCount(const BoundarySets& boundary) noexcept;

/// The $PhysicalNames section: the four sides as lines (dimension 1), domain as a surface.
void writePhysicalNames(BlockWriter& w);

/// One line per edge: its number, counting on from last, then afterNumber, then its two nodes.
/// Returns the last number written (last itself for no edges).
std::int64_t writeEdgeLines(BlockWriter& w, ProgressMeter& meter, std::span<const Edge> edges,
                            std::int64_t last, std::string_view afterNumber);

}  // namespace rectmesh::io::gmsh
