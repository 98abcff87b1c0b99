#pragma once

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io {

/// Writes source as Gmsh MSH 4.1 (.msh). A mesh of quadrilaterals: the quads on surface 5 in the
/// physical group domain (5), the boundary edges on curves 1 to 4 in physical groups named for
/// their sides (bottom 1, right 2, top 3, left 4). A mesh of hexahedra: the hexahedra on volume 7
/// in the physical group domain (7), the boundary quadrilaterals on surfaces 1 to 6 in physical
/// groups named for their sides (bottom 1, right 2, top 3, left 4, back 5, front 6). Every node
/// lies on the surface or the volume; node and element tags are 64-bit. ASCII, or with
/// options.binary the binary file of the same content (file type 1, 8-byte size_t, little-endian,
/// $PhysicalNames in ASCII as the format has it). Throws std::length_error, writing nothing, for a
/// mesh beyond the format's limits (formatLimits), and what sink throws when it fails.
void writeGmsh(BlockSink& sink, const MeshSource& source, const WriteOptions& options = {},
               FilePart part = {});

}  // namespace rectmesh::io
