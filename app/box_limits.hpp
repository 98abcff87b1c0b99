#pragma once

#include <cstdint>

#include <rectmesh/io/mesh_format.hpp>

namespace rectmesh::grid {

/// Throws std::length_error, naming the format and the limit as io::requireWithinLimits does
/// for a rectangle, when a rows × columns × layers box of hexahedra is beyond what format holds:
/// each axis, the nodes, and the elements with, in Gmsh, the quadrilaterals of the six faces.
void requireBoxWithinLimits(io::Format format, std::int64_t rows, std::int64_t columns,
                            std::int64_t layers);

}  // namespace rectmesh::grid
