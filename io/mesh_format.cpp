#include <rectmesh/io/mesh_format.hpp>

#include <array>
#include <string>
#include <utility>

namespace rectmesh::io {

namespace {

constexpr std::array<std::pair<Format, std::string_view>, 5> names{{
    {Format::Vtu, "vtu"},
    {Format::Vtk, "vtk"},
    {Format::Msh, "msh"},
    {Format::Inp, "inp"},
    {Format::Svg, "svg"},
}};

}  // namespace

std::string_view formatName(Format format) noexcept {
  for (const auto& [known, name] : names) {
    if (known == format) {
      return name;
    }
  }
  return "unknown";
}

std::optional<Format> formatFromName(std::string_view name) noexcept {
  for (const auto& [format, known] : names) {
    if (known == name) {
      return format;
    }
  }
  return std::nullopt;
}

std::optional<Format> formatFromPath(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();
  if (extension.size() < 2) {
    return std::nullopt;
  }
  return formatFromName(std::string_view(extension).substr(1));
}

}  // namespace rectmesh::io
