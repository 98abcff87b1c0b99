#pragma once

#include <ostream>

#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io {

/// Writes data as Gmsh MSH 4.1 ASCII (.msh): the quads on surface 5 in the physical group domain
/// (5), the boundary edges on curves 1 to 4 in physical groups named for their sides (bottom 1,
/// right 2, top 3, left 4). Throws as writeMesh does.
void writeGmsh(std::ostream& out, const MeshData& data, const WriteOptions& options = {});

}  // namespace rectmesh::io
