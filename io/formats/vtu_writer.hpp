#pragma once

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io {

/// Writes source as VTK XML unstructured grid (.vtu): points, the cells (VTK_QUAD or
/// VTK_HEXAHEDRON), the node and element numbers the source gives (its own, or a piece's numbers
/// in the whole mesh; Int64, as every integer array of the file); ASCII, or raw appended binary
/// (little-endian, UInt64 size headers) with options.binary. Throws std::length_error, writing
/// nothing, for a mesh beyond the format's limits (formatLimits), and what sink throws when it
/// fails.
void writeVtu(BlockSink& sink, const MeshSource& source, const WriteOptions& options = {},
              FilePart part = {});

}  // namespace rectmesh::io
