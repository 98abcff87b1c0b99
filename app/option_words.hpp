#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The words rectmesh-grid's help and refusals are made of, shared with the Python module, whose
// refusals are the program's.
namespace rectmesh::grid {

/// More threads than any machine has cores for is a mistake, not a wish.
inline constexpr std::int64_t mostThreads = 1024;

/// Every piece is a file of its own, checked, tracked for removal and put in place in turn, each
/// step going over the files before it: beyond a few thousand pieces that, not the writing,
/// takes the time.
inline constexpr std::int64_t mostPieces = 4096;

/// Layers beyond any piece's neighbours are the mesh's edge: more are a mistake, and a bound
/// keeps a grown block's arithmetic far from overflow.
inline constexpr std::int64_t mostGhostLayers = 1024;

/// text between single quotes, as a refusal quotes what was given: 'text'.
[[nodiscard]] std::string inQuotes(std::string_view text);

/// items as a sentence lists them: "a, b or c" (last joins the last two).
[[nodiscard]] std::string listed(const std::vector<std::string>& items,
                                 std::string_view last = " or ");

/// The names of the mesh cell types (of one dimension, when given), in the cell table's order.
[[nodiscard]] std::vector<std::string> cellNames(std::optional<int> dimension = std::nullopt);

/// The files --binary changes, by their extensions in capitals: "VTU, VTK or MSH".
[[nodiscard]] std::string binaryFiles();

}  // namespace rectmesh::grid
