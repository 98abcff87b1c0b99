/*
 * Finds the format's row and passes the writing to that row's function, which sees only a sink and
 * a source. A stored mesh on a stream is wrapped in both first.
 */
#include <rectmesh/io/write_mesh.hpp>

#include <stdexcept>
#include <string>

#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/pipeline/block_plan.hpp>

namespace rectmesh::io {

namespace {

// Never returns null, so callers use the row unchecked; a Format value without a row throws, shown
// as its integer.
const FormatInfo& rowOf(Format format) {
  const FormatInfo* row = findFormat(format);
  if (row == nullptr) {
    throw std::invalid_argument("writeMesh: unknown format " +
                                std::to_string(static_cast<int>(format)));
  }
  return *row;
}

}  // namespace

// Each format's own writer of a stored mesh is this, with its format.
template <std::size_t D>
void writeMesh(std::ostream& out, Format format, const MeshData<D>& data,
               const WriteOptions& options) {
  // Looked up first, so an unknown format throws before the source or sink is built.
  const FormatInfo& row = rowOf(format);
  const MeshDataSource source(data, format);
  StreamSink sink(out, row.name);
  row.write(sink, source, options, FilePart{});
}

// The template's body is visible only here, so other files can link just these two dimensions.
template void writeMesh<2>(std::ostream& out, Format format, const MeshData<2>& data,
                           const WriteOptions& options);
template void writeMesh<3>(std::ostream& out, Format format, const MeshData<3>& data,
                           const WriteOptions& options);

void writeMesh(BlockSink& sink, Format format, const MeshSource& source,
               const WriteOptions& options) {
  rowOf(format).write(sink, source, options, FilePart{});
}

void writeMesh(BlockSink& sink, Format format, const MeshSource& source,
               const WriteOptions& options, FilePart part) {
  const FormatInfo& row = rowOf(format);
  // Format and part are both checked before the row's writer gets the sink.
  checkPart(part);
  row.write(sink, source, options, part);
}

}  // namespace rectmesh::io
