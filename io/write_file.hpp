#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <rectmesh/io/file_set.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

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

/// The same into files, which the caller commits with the other files of its set. A format
/// written by name (writesNamedFiles: VTKHDF, XDMF) is written by HDF5 under the name
/// files.contentPath gives; a set that gives none is refused (FileError, the writer's
/// std::invalid_argument nested in it).
void writeFile(const std::string& path, Format format, const MeshSource& source,
               const WriteOptions& options, OutputFileSet& files);

/// The files writeFile writes for path in format, in the order written and put in place: XDMF's
/// HDF5 data (path with the extension .h5), then path; path alone for every other format.
[[nodiscard]] std::vector<std::string> formatFiles(Format format, const std::string& path);

/// Writes path, a .pvtu, and its pieces pieces beside the file it is (piecePaths of setFile,
/// which is path when empty): the blocks of mesh that StructuredPartition cuts, each a VTU (binary
/// with options.binary) with the whole mesh's node and element numbers, and last the .pvtu naming
/// them. Each file is begun and ended in files, which the caller commits (an AtomicFileSet, or a
/// program's own). setFile is for a set whose .pvtu files writes through a symbolic link at path:
/// the file the link names, where the pieces must be for the .pvtu to find them.
///
/// With ghostLayers above 0 each piece is its block grown by that many layers of grid boxes along
/// every axis (every cell at most ghostLayers boxes away from the block along each axis, within
/// the mesh), the cells of other blocks marked as ghosts in a vtkGhostType cell array (UInt8, 1
/// for a ghost, 0 for an owned cell, as VTK marks them), and the .pvtu's GhostLevel is
/// ghostLayers; 0 writes no such array. A count below 0 is refused (std::invalid_argument).
///
/// Pieces are written side by side, as many at once as options.threads, which they share for
/// formatting; each is ended before the next ones are begun, so that no more files are open than
/// threads, and files is only ever called from the caller's thread, with no writer running. The
/// files are the same whatever the threads. options.progress is told the work of the whole set.
///
/// Throws FileError naming the file that could not be written (the lowest-numbered piece when
/// several fail; the writer's exception nested in it), what files throws, and std::bad_alloc as
/// it came.
template <std::size_t D>
void writePieceSet(const std::string& path, const StructuredMesh<D>& mesh, std::int64_t pieces,
                   const WriteOptions& options, OutputFileSet& files,
                   const std::string& setFile = {}, std::int64_t ghostLayers = 0);

/// What the files writePieceSet writes for the set at path take, with binary as options.binary:
/// each piece in order, and last the .pvtu (whose text names the pieces after path: give it
/// setFile when writePieceSet has one), each piece with ghostLayers. Throws
/// std::invalid_argument for a count of pieces that no shape of blocks fits and for ghost layers
/// below 0, as writePieceSet does.
template <std::size_t D>
[[nodiscard]] std::vector<FileSize> pieceSetSizes(const std::string& path,
                                                  const StructuredMesh<D>& mesh,
                                                  std::int64_t pieces, bool binary,
                                                  std::int64_t ghostLayers = 0);

}  // namespace rectmesh::io
