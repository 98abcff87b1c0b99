#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace rectmesh::io {

/// The file formats the library writes.
enum class Format {
  Vtu,   ///< VTK XML unstructured grid
  Vtk,   ///< VTK legacy unstructured grid, ASCII
  Msh,   ///< Gmsh MSH 4.1, ASCII
  Msh2,  ///< Gmsh MSH 2.2, ASCII, for readers that take no later version
  Inp,   ///< Abaqus input
  Svg,   ///< a picture of the numbered mesh
};

/// "vtu", "vtk", "msh", "msh2", "inp" or "svg".
[[nodiscard]] std::string_view formatName(Format format) noexcept;

/// The file extension of format without its dot: its name, but "msh" for both Gmsh versions.
[[nodiscard]] std::string_view formatExtension(Format format) noexcept;

/// The format named name (as formatName gives it, in any case: "vtu" or "VTU"); nothing for any
/// other name.
[[nodiscard]] std::optional<Format> formatFromName(std::string_view name) noexcept;

/// The format of path's extension (".vtu" ..., in any case), ".msh" being MSH 4.1; nothing for
/// another or no extension.
[[nodiscard]] std::optional<Format> formatFromPath(const std::filesystem::path& path);

}  // namespace rectmesh::io
