#pragma once

#include <ostream>

#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io {

/// Writes data as Abaqus input (.inp): nodes, CPS4 elements, the element set domain and a node set
/// per side. Throws as writeMesh does.
void writeAbaqus(std::ostream& out, const MeshData& data, const WriteOptions& options = {});

}  // namespace rectmesh::io
