#pragma once

#include <ostream>

#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io {

/// Writes data as VTK legacy unstructured grid (.vtk), ASCII: points, quads, the node and element
/// numbers. Throws as writeMesh does.
void writeLegacyVtk(std::ostream& out, const MeshData& data, const WriteOptions& options = {});

}  // namespace rectmesh::io
