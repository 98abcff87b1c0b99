#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace rectmesh::io {

/// The file formats the library writes.
enum class Format {
  Vtu,  ///< VTK XML unstructured grid
  Vtk,  ///< VTK legacy unstructured grid, ASCII
  Msh,  ///< Gmsh MSH 4.1, ASCII
  Inp,  ///< Abaqus input
  Svg,  ///< a picture of the numbered mesh
};

/// "vtu", "vtk", "msh", "inp" or "svg": also the file extension without its dot.
[[nodiscard]] std::string_view formatName(Format format) noexcept;

/// The format named name (as formatName gives it, in any case: "vtu" or "VTU"); nothing for any
/// other name.
[[nodiscard]] std::optional<Format> formatFromName(std::string_view name) noexcept;

/// The format of path's extension (".vtu" ..., in any case); nothing for another or no extension.
[[nodiscard]] std::optional<Format> formatFromPath(const std::filesystem::path& path);

}  // namespace rectmesh::io
