#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rectmesh::io {

/// Whether path names a .pvtu file: its extension, in any case.
[[nodiscard]] bool isPvtuPath(const std::string& path);

/// The file name of piece `piece` (from 0) of the .pvtu at path, as the .pvtu's Piece Source
/// names it: NAME_K.vtu for NAME.pvtu, as VTK's own parallel writer names them.
[[nodiscard]] std::string pieceSource(const std::string& path, std::int64_t piece);

/// The paths of the pieces files of the .pvtu at path, beside it, in order.
[[nodiscard]] std::vector<std::string> piecePaths(const std::string& path, std::int64_t pieces);

}  // namespace rectmesh::io
