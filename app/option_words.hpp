#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The words rectmesh-grid's help and refusals are made of, shared with the Python module, whose
// refusals are the program's.
namespace rectmesh::grid {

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
