#include <rectmesh/io/write_file.hpp>

#include <exception>
#include <new>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/file_set.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/pipeline/write_failure.hpp>

namespace rectmesh::io {

void writeFile(const std::string& path, Format format, const MeshSource& source,
               const WriteOptions& options, OutputFileSet& files) {
  const int fd = files.beginDescriptor(path);
  // A temporary is made durable by the sink as it goes; a device or a pipe has nothing to sync.
  const bool temporary = files.isTemporary(path);
  FileDescriptorSink sink(fd, formatName(format), temporary ? Durability::Fsync : Durability::None);
  try {
    writeMesh(sink, format, source, options);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    throwWriteFailure(path, error);
  }
  files.end(path, temporary);
}

void writeFile(const std::string& path, Format format, const MeshSource& source,
               const WriteOptions& options) {
  AtomicFileSet files;
  writeFile(path, format, source, options, files);
  files.commit();
}

}  // namespace rectmesh::io
