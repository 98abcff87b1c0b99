#include <rectmesh/io/mesh_format.hpp>

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <stdexcept>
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

namespace rectmesh::io {

FormatLimits formatLimits(Format format, int dimension) noexcept {
  constexpr std::int64_t any = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t int32 = std::numeric_limits<std::int32_t>::max();
  switch (format) {
    case Format::Vtu:
      return {any, any, any, "VTU files number nodes and elements with 64-bit integers"};
    case Format::Msh:
      return {any, any, any, "Gmsh 4.1 files tag nodes and elements with 64-bit integers"};
    case Format::Vtk:
      // CELLS gives its size, five numbers a quad and nine a hexahedron, as a 32-bit integer too.
      return {int32, int32 / (dimension == 3 ? 9 : 5), any,
              "legacy VTK files hold 32-bit integers"};
    case Format::Msh2:
      return {int32, int32, any, "Gmsh 2.2 readers take 32-bit tags"};
    case Format::Inp:
      return {999'999'999, 999'999'999, any, "Abaqus labels have at most nine digits"};
    case Format::Svg:
      return {any, any, 4096, "a picture of more than 4096 cells along a side draws none of them"};
  }
  return {any, any, any, ""};
}

// Each axis, the nodes (the product of the axes' node counts) and the elements with, in Gmsh, the
// sides' faces (a face of each element of a side: the product of the other axes, twice over for
// each axis).
void requireWithinLimits(Format format, std::span<const NamedAxis> axes, TiedAxes tied) {
  const FormatLimits limits = formatLimits(format, static_cast<int>(axes.size()));
  std::string size;
  for (const NamedAxis& axis : axes) {
    size += (size.empty() ? "" : " x ") + std::to_string(axis.cells);
  }
  const auto refuse = [&](const std::string& what, std::int64_t largest) {
    throw std::length_error(std::string(formatName(format)) + ": a " + size + " mesh has " + what +
                            ", more than " + std::to_string(largest) + ": " +
                            std::string(limits.why));
  };
  const NamedAxis* longest = &axes.front();
  for (const NamedAxis& axis : axes) {
    const bool longer =
        tied == TiedAxes::LastNamed ? axis.cells >= longest->cells : axis.cells > longest->cells;
    longest = longer ? &axis : longest;
  }
  if (longest->cells > limits.cellsAlongAxis) {
    refuse(std::to_string(longest->cells) + " " + std::string(longest->name),
           limits.cellsAlongAxis);
  }
  // A count that does not even fit 64 bits is beyond every limit.
  std::int64_t nodes = 1;
  bool nodesOverflow = false;
  for (const NamedAxis& axis : axes) {
    std::int64_t along = 0;
    nodesOverflow = nodesOverflow || __builtin_add_overflow(axis.cells, 1, &along) ||
                    __builtin_mul_overflow(nodes, along, &nodes);
  }
  if (nodesOverflow || nodes > limits.nodes) {
    refuse(nodesOverflow ? "more nodes than 64 bits count" : std::to_string(nodes) + " nodes",
           limits.nodes);
  }
  // Gmsh numbers the sides' faces after the elements.
  const bool gmsh = format == Format::Msh || format == Format::Msh2;
  std::int64_t elements = 1;
  bool elementsOverflow = false;
  for (const NamedAxis& axis : axes) {
    elementsOverflow = elementsOverflow || __builtin_mul_overflow(elements, axis.cells, &elements);
  }
  for (std::size_t across = 0; gmsh && across < axes.size(); ++across) {
    std::int64_t faces = 2;
    for (std::size_t axis = 0; axis < axes.size(); ++axis) {
      elementsOverflow =
          elementsOverflow ||
          (axis != across && __builtin_mul_overflow(faces, axes[axis].cells, &faces));
    }
    elementsOverflow = elementsOverflow || __builtin_add_overflow(elements, faces, &elements);
  }
  if (elementsOverflow || elements > limits.elements) {
    const char* faces = axes.size() == 3 ? " elements and faces" : " elements and edges";
    refuse(elementsOverflow ? "more elements than 64 bits count"
                            : std::to_string(elements) + (gmsh ? faces : " elements"),
           limits.elements);
  }
}

// Messages name the slowest axis first (rows before columns, layers before both) and, of equally
// long axes, the fastest.
void requireWithinLimits(Format format, std::int64_t rows, std::int64_t columns) {
  const std::array<NamedAxis, 2> axes{{{rows, "rows"}, {columns, "columns"}}};
  requireWithinLimits(format, axes);
}

void requireWithinLimits(Format format, std::int64_t layers, std::int64_t rows,
                         std::int64_t columns) {
  const std::array<NamedAxis, 3> axes{{{layers, "layers"}, {rows, "rows"}, {columns, "columns"}}};
  requireWithinLimits(format, axes);
}

}  // namespace rectmesh::io
