#pragma once

// Internal to the library (not installed): a .pvtu set's pieces one at a time and its .pvtu
// alone, for a program whose processes each write their own piece (an MPI rank a piece) and one
// of them the .pvtu; together they are the files writePieceSet writes.

#include <cstddef>
#include <cstdint>
#include <string>

#include <rectmesh/io/file_set.hpp>
#include <rectmesh/io/sources/structured_partition.hpp>
#include <rectmesh/io/sources/structured_piece.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

namespace rectmesh::io {

/// Piece `piece` of partition (of mesh) as the set with ghostLayers writes it: its block grown
/// by the layers (ghostedBlock) with the grown cells marked as ghosts; for 0 the block alone,
/// which marks none. Throws std::out_of_range for a piece outside the partition,
/// std::invalid_argument for ghostLayers below 0.
template <std::size_t D>
[[nodiscard]] StructuredPiece<D> setPiece(const StructuredMesh<D>& mesh,
                                          const StructuredPartition<D>& partition,
                                          std::int64_t piece, std::int64_t ghostLayers);

/// Writes piece `piece` alone of the set writePieceSet writes at path: the file
/// piecePaths(setFile, pieces)[piece] (setFile is path when empty), begun and ended in files,
/// which the caller commits, with the bytes writePieceSet gives it, on options.threads. Throws
/// as writePieceSet does, and std::out_of_range for a piece outside 0 .. pieces - 1.
template <std::size_t D>
void writeSetPiece(const std::string& path, const StructuredMesh<D>& mesh, std::int64_t pieces,
                   std::int64_t piece, std::int64_t ghostLayers, const WriteOptions& options,
                   OutputFileSet& files, const std::string& setFile = {});

/// Writes the .pvtu alone of that set at path, pieceSetText of it, begun and ended in files.
/// Throws FileError naming path, what files throws, std::invalid_argument as pieceSetText.
void writeSetPvtu(const std::string& path, std::int64_t pieces, std::int64_t ghostLayers,
                  OutputFileSet& files, const std::string& setFile = {});

/// The text of the .pvtu of pieces pieces named after setFile, each with ghostLayers (its
/// GhostLevel). Throws std::invalid_argument as pvtuText does.
[[nodiscard]] std::string pieceSetText(const std::string& setFile, std::int64_t pieces,
                                       std::int64_t ghostLayers);

}  // namespace rectmesh::io
