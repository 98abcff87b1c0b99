#pragma once

#include <ostream>

#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io {

/// Writes data as Gmsh MSH 2.2 ASCII (.msh), the older version that many solvers and converters
/// read only: the same physical groups as writeGmsh (bottom, right, top and left lines 1 to 4,
/// domain 5) and the same elementary tags (curves 1 to 4, surface 5), each element carrying its
/// physical tag, then its elementary tag. Throws as writeMesh does.
void writeGmsh2(std::ostream& out, const MeshData& data, const WriteOptions& options = {});

}  // namespace rectmesh::io
