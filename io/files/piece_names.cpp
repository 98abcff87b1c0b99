/*
 * Recognises .pvtu paths and derives the names of their pieces, all through std::filesystem::path.
 */
#include <rectmesh/io/files/piece_names.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace rectmesh::io {

bool isPvtuPath(const std::string& path) {
  const std::string extension = std::filesystem::path(path).extension().string();
  // Lower case, since only the given side is lowered before comparing.
  constexpr std::string_view pvtu = ".pvtu";
  // With both ends given, a different length is unequal: .pvt fails.
  return std::equal(extension.begin(), extension.end(), pvtu.begin(), pvtu.end(),
                    [](char given, char wanted) {
                      // tolower is undefined for a negative char, hence the cast.
                      return std::tolower(static_cast<unsigned char>(given)) == wanted;
                    });
}

std::string pieceSource(const std::string& path, std::int64_t piece) {
  // Only the last extension goes: out/a.b.pvtu with piece 2 gives a.b_2.vtu.
  return std::filesystem::path(path).stem().string() + "_" + std::to_string(piece) + ".vtu";
}

std::vector<std::string> piecePaths(const std::string& path, std::int64_t pieces) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::vector<std::string> paths;
  paths.reserve(static_cast<std::size_t>(pieces));
  for (std::int64_t piece = 0; piece < pieces; ++piece) {
    paths.push_back((folder / pieceSource(path, piece)).string());
  }
  return paths;
}

}  // namespace rectmesh::io
