#pragma once

#include <cstddef>
#include <vector>

#include <rectmesh/io/file_size.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

#include "atomic_output.hpp"
#include "grid_options.hpp"

namespace rectmesh::grid {

/// Writes output, a .pvtu, and its output.pieces pieces beside the file it names (piecePaths of
/// output.setFile()): the blocks of mesh that StructuredPartition cuts, each a VTU (binary with
/// options.binary) with the whole mesh's node and element numbers, and last the .pvtu naming them.
/// Each file is begun and ended in files, which must hold them all.
///
/// Pieces are written side by side, as many at once as options.threads, which they share for
/// formatting; each is ended before the next ones are begun, so that no more files are open than
/// threads, and files is only ever called from the caller's thread, with no writer running. The
/// files are the same whatever the threads. options.progress is told the work of the whole set.
///
/// Throws OutputError naming the file that could not be written (the lowest-numbered piece when
/// several fail), and std::bad_alloc as it came.
template <std::size_t D>
void writePieceSet(const OutputTarget& output, const StructuredMesh<D>& mesh, AtomicOutputs& files,
                   const io::WriteOptions& options);

/// What the files writePieceSet writes for output take, with binary as options.binary: each
/// piece in order, and last the .pvtu. Throws std::invalid_argument for a count of pieces that
/// no shape of blocks fits, as writePieceSet does.
template <std::size_t D>
[[nodiscard]] std::vector<io::FileSize> pieceSetSizes(const OutputTarget& output,
                                                      const StructuredMesh<D>& mesh, bool binary);

}  // namespace rectmesh::grid
