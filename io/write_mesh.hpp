#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <span>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_data.hpp>
#include <rectmesh/io/mesh_format.hpp>

namespace rectmesh::io {

/// Called now and then while writing, with the work done and the total (same unit), last with
/// done == total.
using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

/// One of several consecutive runs of a file's blocks, for writers that write one file together
/// (the processes of an MPI run, each at the offset its predecessors' bytes end at): the index-th
/// (from 0) of count runs. The runs' bytes one after another, index 0 first, are the file, byte for
/// byte, for any count; a run may be empty.
struct FilePart {
  std::uint64_t index = 0;
  std::uint64_t count = 1;
};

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

/// Writes part of the file writeMesh above writes, alone, to sink: every format written to a sink
/// takes any part (the HDF5 ones none, as above). options.progress counts the part's work.
/// Throws std::invalid_argument, writing nothing, for a part of no file (a count of 0, an index
/// not below it), and as writeMesh above.
void writeMesh(BlockSink& sink, Format format, const MeshSource& source,
               const WriteOptions& options, FilePart part);

/// The size of a file a writer writes, found before a byte of it: exact, or for the SVG picture
/// an upper bound (the file takes at most bytes).
struct FileSize {
  std::uint64_t bytes = 0;
  bool exact = true;
  /// Whether some of it was found by formatting the file's blocks and counting their bytes (a
  /// stored mesh; the text of described triangles, tetrahedra, quad9 and hexahedron27) rather
  /// than from the counts alone: exact all the same, but it takes as long as formatting them.
  bool counted = false;

  FileSize& operator+=(const FileSize& more) noexcept {
    bytes += more.bytes;
    exact = exact && more.exact;
    counted = counted || more.counted;
    return *this;
  }
  friend bool operator==(const FileSize&, const FileSize&) = default;
};

/// The bytes writeMesh(sink, format, source, options) writes (only options.binary matters), found
/// without writing them. For a grid, a box or a piece of either (a source with a layout) in
/// closed form from the counts and each axis's lines, in time linear in the rows, columns and
/// layers, not the elements; for a stored mesh, and for the text of described triangles,
/// tetrahedra, quad9 and hexahedron27 (which have no layout), by formatting it and counting
/// (FileSize::counted). Exact in every
/// format but SVG, whose element polygons and numbers are bounded by the canvas (FileSize::exact
/// false). Throws std::length_error as the writer does for a mesh beyond the format's limits.
[[nodiscard]] FileSize fileSize(Format format, const MeshSource& source,
                                const WriteOptions& options = {});

}  // namespace rectmesh::io
