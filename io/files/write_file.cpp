/*
 * Writes one mesh to a path by one of two routes: a format whose table row has its own writeFiles
 * is handed the whole file set, and any other is streamed through a descriptor sink. The overload
 * that takes a file set leaves the commit to its caller; the shorter one commits itself.
 */
#include <rectmesh/io/write_file.hpp>

#include <exception>
#include <new>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/file_set.hpp>
#include <rectmesh/io/formats/vtkhdf_writer.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/pipeline/write_failure.hpp>

namespace rectmesh::io {

void writeFile(const std::string& path, Format format, const MeshSource& source,
               const WriteOptions& options, OutputFileSet& files) {
  if (const FormatInfo* row = findFormat(format); row != nullptr && row->writeFiles != nullptr) {
    try {
      row->writeFiles(files, path, source, options);
    } catch (const std::bad_alloc&) {
      // Rethrown as it is, since the std::exception handler below would otherwise turn it into a
      // write failure.
      throw;
    } catch (const FileError&) {
      throw;
    } catch (const std::exception& error) {
      throwWriteFailure(path, error);
    }
    return;
  }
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

std::vector<std::string> formatFiles(Format format, const std::string& path) {
  if (format == Format::Xdmf) {
    return {xdmfDataPath(path), path};
  }
  return {path};
}

void writeFile(const std::string& path, Format format, const MeshSource& source,
               const WriteOptions& options) {
  AtomicFileSet files;
  writeFile(path, format, source, options, files);
  // Reached only when nothing threw, so a failed write is never committed.
  files.commit();
}

}  // namespace rectmesh::io
