/*
 * Turns the library's cell and format tables into words for messages, so a row added to the format
 * table reaches the text without an edit here.
 */
#include "option_words.hpp"

#include <algorithm>
#include <utility>

#include <rectmesh/elements/cell_type.hpp>
#include <rectmesh/io/mesh_format.hpp>

namespace rectmesh::grid {

// Appended, not concatenated: g++ 12 at -O3 sees a false overlap in "'" + text.
std::string inQuotes(std::string_view text) {
  std::string quoted = "'";
  quoted.append(text).append("'");
  return quoted;
}

std::string listed(const std::vector<std::string>& items, std::string_view last) {
  std::string text;
  for (std::size_t k = 0; k < items.size(); ++k) {
    // The test for the first item comes before the one for the last, so a single item gets no
    // joiner; three items get "", ", " and last in turn.
    text.append(k == 0 ? "" : (k + 1 == items.size() ? last : ", ")).append(items[k]);
  }
  return text;
}

std::vector<std::string> cellNames(std::optional<int> dimension) {
  std::vector<std::string> names;
  names.reserve(MeshCellTypes.size());
  for (const CellType type : MeshCellTypes) {
    if (!dimension || cellInfo(type).dimension == *dimension) {
      names.emplace_back(cellInfo(type).name);
    }
  }
  return names;
}

std::string binaryFiles() {
  std::vector<std::string> files;
  for (const io::FormatInfo& row : io::formatTable()) {
    std::string file(row.extension);
    // Changes a to z alone, whatever the locale.
    std::transform(file.begin(), file.end(), file.begin(), [](char letter) {
      return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
    });
    // Rows sharing an extension give one entry, placed where the first of them with a binary form
    // stands.
    if (!row.binaryForm.empty() && std::find(files.begin(), files.end(), file) == files.end()) {
      files.push_back(std::move(file));
    }
  }
  return listed(files);
}

}  // namespace rectmesh::grid
