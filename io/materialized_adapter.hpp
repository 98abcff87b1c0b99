#pragma once

// TEMPORARY: lets the sink-based writeMesh reach the writers that still take a std::ostream, by
// materializing the grid. It goes once every writer reads a MeshSource.

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io::detail {

/// Writes the grid of source (which must be a GridSource) in format with the ostream writer,
/// through a stream over sink; rethrows what sink threw when the stream failed because of it.
void writeMaterialized(BlockSink& sink, Format format, const MeshSource& source,
                       const WriteOptions& options);

}  // namespace rectmesh::io::detail
