#pragma once

#include <ostream>

#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io {

/// Writes data as SVG picture of the mesh, y upwards, with element and node numbers while they stay
/// legible. Throws as writeMesh does.
void writeSvg(std::ostream& out, const MeshData& data, const WriteOptions& options = {});

}  // namespace rectmesh::io
