#pragma once

#include <cstdint>

#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io {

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

class MeshSource;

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
