#pragma once

#include <ostream>

#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io {

/// Writes data as VTK XML unstructured grid (.vtu): points, quads, the node and element numbers;
/// ASCII, or raw appended binary when options.binary is set. Throws as writeMesh does.
void writeVtu(std::ostream& out, const MeshData& data, const WriteOptions& options = {});

}  // namespace rectmesh::io
