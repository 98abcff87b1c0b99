#include <rectmesh/io/mesh_format.hpp>

#include <algorithm>
#include <array>
#include <string>

namespace rectmesh::io {

namespace {

struct Known {
  Format format;
  std::string_view name;
  std::string_view extension;
};

// An extension shared by several formats belongs to the first of them.
constexpr std::array<Known, 6> known{{
    {Format::Vtu, "vtu", "vtu"},
    {Format::Vtk, "vtk", "vtk"},
    {Format::Msh, "msh", "msh"},
    {Format::Msh2, "msh2", "msh"},
    {Format::Inp, "inp", "inp"},
    {Format::Svg, "svg", "svg"},
}};

constexpr const Known* find(Format format) noexcept {
  for (const Known& each : known) {
    if (each.format == format) {
      return &each;
    }
  }
  return nullptr;
}

// Names and extensions are matched as users type them: "VTU" and "mesh.VTU" are VTU too.
bool sameLetters(std::string_view text, std::string_view name) noexcept {
  const auto lower = [](char letter) {
    return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
  };
  return text.size() == name.size() &&
         std::equal(text.begin(), text.end(), name.begin(),
                    [&lower](char typed, char expected) { return lower(typed) == expected; });
}

}  // namespace

std::string_view formatName(Format format) noexcept {
  const Known* each = find(format);
  return each != nullptr ? each->name : "unknown";
}

std::string_view formatExtension(Format format) noexcept {
  const Known* each = find(format);
  return each != nullptr ? each->extension : "";
}

std::optional<Format> formatFromName(std::string_view name) noexcept {
  for (const Known& each : known) {
    if (sameLetters(name, each.name)) {
      return each.format;
    }
  }
  return std::nullopt;
}

std::optional<Format> formatFromPath(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();
  if (extension.size() < 2) {
    return std::nullopt;
  }
  for (const Known& each : known) {
    if (sameLetters(std::string_view(extension).substr(1), each.extension)) {
      return each.format;
    }
  }
  return std::nullopt;
}

}  // namespace rectmesh::io
