#pragma once

#include <ostream>

#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io {

/// Writes data as Gmsh MSH 4.1 ASCII (.msh): the quads on a surface named domain, the boundary
/// edges on four curves named for their sides. Throws as writeMesh does.
void writeGmsh(std::ostream& out, const MeshData& data, const WriteOptions& options = {});

}  // namespace rectmesh::io
