#pragma once

#include <cstddef>
#include <ostream>
#include <span>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_data.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/progress.hpp>

namespace rectmesh::io {

/// How a file is written.
struct WriteOptions {
  /// VTU: the arrays as raw appended binary; legacy VTK: binary data (big-endian); Gmsh MSH
  /// 4.1: the binary file (little-endian); instead of ASCII. The other formats (MSH 2.2 among
  /// them) are ASCII only.
  bool binary = false;
  /// Told how far the writer has got, counted in the values of nodes and elements it has written.
  Progress progress;
  /// Threads that format the file, block by block; the file is the same byte for byte whatever
  /// their number. 0 counts as 1.
  unsigned threads = 1;
};

/// Writes a stored mesh (a rectangle of quadrilaterals or a box of hexahedra) in format to out,
/// streaming: the same bytes as the StructuredMesh<D> it may have been materialized from, through
/// StructuredSource. Throws std::invalid_argument as checkMeshData does before writing anything
/// (each format's writer alone does too), and std::runtime_error naming the format when the
/// stream fails at any point (checked at least after the final flush).
template <std::size_t D>
void writeMesh(std::ostream& out, Format format, const MeshData<D>& data,
               const WriteOptions& options = {});

extern template void writeMesh<2>(std::ostream& out, Format format, const MeshData<2>& data,
                                  const WriteOptions& options);
extern template void writeMesh<3>(std::ostream& out, Format format, const MeshData<3>& data,
                                  const WriteOptions& options);

class MeshSource;

/// Writes source in format to sink, a block at a time on options.threads threads; throws
/// std::length_error, writing nothing, for a mesh beyond the format's limits (formatLimits), and
/// what sink throws when it fails. The file is the same byte for byte as writeMesh's above for
/// the same mesh, whatever the source and the number of threads. A stored mesh goes through
/// MeshDataSource.
void writeMesh(BlockSink& sink, Format format, const MeshSource& source,
               const WriteOptions& options = {});

}  // namespace rectmesh::io
