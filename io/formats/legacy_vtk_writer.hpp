#pragma once

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io {

/// Writes source as VTK legacy unstructured grid (.vtk), version 3.0: points, the cells (VTK_QUAD
/// or VTK_HEXAHEDRON), the node and element numbers; ASCII, or binary (big-endian, as the format
/// has it) with options.binary.
/// Throws std::length_error, writing nothing, for a mesh beyond the format's 32-bit numbers
/// (formatLimits), and what sink throws when it fails.
void writeLegacyVtk(BlockSink& sink, const MeshSource& source, const WriteOptions& options = {},
                    FilePart part = {});

}  // namespace rectmesh::io
