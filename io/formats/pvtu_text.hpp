#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace rectmesh::io {

/// The text of a .pvtu file, VTK's parallel unstructured grid: it declares the arrays of the VTU
/// files writeVtu writes (the points as Float64 × 3, the node and element numbers as Int64) and
/// names each piece's file, in order, as pieceSources gives it (a path relative to the .pvtu's
/// folder, as readers take it), escaped for XML. Throws std::invalid_argument, naming the piece,
/// when there is none or a name is not UTF-8 or holds a character XML cannot (the control
/// characters but tab, line feed and carriage return).
///
/// ghostLevel is the layers of ghost cells each piece holds (GhostLevel): above 0 the pieces'
/// vtkGhostType cell array (UInt8) is declared too. Throws std::invalid_argument below 0.
[[nodiscard]] std::string pvtuText(std::span<const std::string> pieceSources,
                                   std::int64_t ghostLevel = 0);

}  // namespace rectmesh::io
