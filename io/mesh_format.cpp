#include <rectmesh/io/mesh_format.hpp>

#include <algorithm>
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

// Names and extensions are matched as users type them: "VTU" and "mesh.VTU" are VTU too.
bool sameLetters(std::string_view text, std::string_view name) noexcept {
  const auto lower = [](char letter) {
    return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
  };
  return text.size() == name.size() &&
         std::equal(text.begin(), text.end(), name.begin(),
                    [&lower](char typed, char known) { return lower(typed) == known; });
}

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
    if (sameLetters(name, known)) {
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
