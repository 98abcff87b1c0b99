#pragma once

#include <string>

#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/output_file_set.hpp>
#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io {

class MeshSource;

/// Writes source in format to the file at path, complete or untouched: through an AtomicFileSet
/// of that one file, to a temporary beside it, synced as it is written and put in place once
/// whole. A failure leaves the old file (or none) as it was and no temporary. The bytes are
/// writeMesh's for a sink. Throws FileError naming path: "cannot create: ...", "cannot write:
/// ..." (the writer's exception nested in it: std::length_error for a mesh beyond the format's
/// limits, the sink's std::system_error), "cannot put in place: ..."; std::bad_alloc as it came.
void writeFile(const std::string& path, Format format, const MeshSource& source,
               const WriteOptions& options = {});

/// The same into files, which the caller commits with the other files of its set.
void writeFile(const std::string& path, Format format, const MeshSource& source,
               const WriteOptions& options, OutputFileSet& files);

}  // namespace rectmesh::io
