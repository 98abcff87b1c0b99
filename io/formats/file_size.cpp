/*
 * Looks the format up and asks its table row for the size; an unknown format throws, and of the
 * options only binary is passed on.
 */
#include <rectmesh/io/write_mesh.hpp>

#include <stdexcept>
#include <string>

#include <rectmesh/io/mesh_source.hpp>

namespace rectmesh::io {

FileSize fileSize(Format format, const MeshSource& source, const WriteOptions& options) {
  const FormatInfo* row = findFormat(format);
  if (row == nullptr) {
    throw std::invalid_argument("fileSize: unknown format " +
                                std::to_string(static_cast<int>(format)));
  }
  return row->size(source, options.binary);
}

}  // namespace rectmesh::io
