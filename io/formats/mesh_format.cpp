#include <rectmesh/io/mesh_format.hpp>

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/io/formats/abaqus_writer.hpp>
#include <rectmesh/io/formats/gmsh2_writer.hpp>
#include <rectmesh/io/formats/gmsh_writer.hpp>
#include <rectmesh/io/formats/legacy_vtk_writer.hpp>
#include <rectmesh/io/formats/svg_writer.hpp>
#include <rectmesh/io/formats/vtkhdf_writer.hpp>
#include <rectmesh/io/formats/vtu_writer.hpp>
#include <rectmesh/io/write_mesh.hpp>

#include <rectmesh/io/formats/writer_sizes.hpp>

namespace rectmesh::io {

namespace {

constexpr std::int64_t any = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int32 = std::numeric_limits<std::int32_t>::max();

// The same limits for a mesh of either dimension.
constexpr std::array<FormatLimits, 2> both(const FormatLimits& limits) noexcept {
  return {limits, limits};
}

constexpr std::array everyMeshCell = MeshCellTypes;
// Abaqus has an element type for the linear cells only (CellInfo::abaqusType).
constexpr std::array abaqusCells{CellType::Quad, CellType::Hexahedron, CellType::Triangle,
                                 CellType::Tetra};
// The picture draws quadrilaterals and, seen at a slant, hexahedra.
constexpr std::array svgCells{CellType::Quad, CellType::Hexahedron};

constexpr std::string_view vtkWhy = "legacy VTK files hold 32-bit integers";

// The writers whose files have no binary form, called as the others are.
FileSize gmsh2Size(const MeshSource& source, bool /*binary*/) { return detail::gmsh2Size(source); }
FileSize abaqusSize(const MeshSource& source, bool /*binary*/) {
  return detail::abaqusSize(source);
}
FileSize svgSize(const MeshSource& source, bool /*binary*/) { return detail::svgSize(source); }

// A row a format, in the order of Format's enumerators.
constexpr std::array<FormatInfo, 8> table{{
    {Format::Vtu, "vtu", "VTU", "vtu", "VTU raw appended", false, false,
     both({any, any, any, "VTU files number nodes and elements with 64-bit integers"}),
     everyMeshCell, writeVtu, detail::vtuSize, nullptr, ""},
    // CELLS gives its size, five numbers a quad and nine a hexahedron, as a 32-bit integer too.
    {Format::Vtk,
     "vtk",
     "legacy VTK",
     "vtk",
     "legacy VTK big-endian",
     false,
     false,
     {{{int32, int32 / 5, any, vtkWhy}, {int32, int32 / 9, any, vtkWhy}}},
     everyMeshCell,
     writeLegacyVtk,
     detail::legacyVtkSize,
     nullptr,
     ""},
    {Format::Msh, "msh", "Gmsh 4.1", "msh", "MSH binary", true, true,
     both({any, any, any, "Gmsh 4.1 files tag nodes and elements with 64-bit integers"}),
     everyMeshCell, writeGmsh, detail::gmshSize, nullptr, ""},
    {Format::Msh2, "msh2", "Gmsh 2.2", "msh", "", true, true,
     both({int32, int32, any, "Gmsh 2.2 readers take 32-bit tags"}), everyMeshCell, writeGmsh2,
     gmsh2Size, nullptr, ""},
    {Format::Inp, "inp", "Abaqus", "inp", "", true, false,
     both({999'999'999, 999'999'999, any, "Abaqus labels have at most nine digits"}), abaqusCells,
     writeAbaqus, abaqusSize, nullptr, ""},
    {Format::Svg, "svg", "SVG", "svg", "", false, false,
     both({any, any, 4096, "a picture of more than 4096 cells along a side draws none of them"}),
     svgCells, writeSvg, svgSize, nullptr, ""},
    // HDF5 files, written by name; their sizes are bounds, HDF5's own structures not counted
    // exactly.
    {Format::Vtkhdf, "vtkhdf", "VTKHDF", "vtkhdf", "", false, false,
     both({any, any, any, "VTKHDF files number nodes and cells with 64-bit integers"}),
     everyMeshCell, detail::refuseVtkhdfSink, detail::vtkhdfSize, writeVtkhdf, "hdf"},
    {Format::Xdmf, "xdmf", "XDMF", "xdmf", "", true, false,
     both({any, any, any, "XDMF's HDF5 data holds 64-bit integers"}), everyMeshCell,
     detail::refuseXdmfSink, detail::xdmfSize, writeXdmf, ""},
}};

// findFormat finds a row at its enumerator's place.
constexpr bool inEnumeratorOrder() noexcept {
  for (std::size_t row = 0; row < table.size(); ++row) {
    if (table.at(row).format != static_cast<Format>(row)) {
      return false;
    }
  }
  return true;
}
static_assert(inEnumeratorOrder(), "the formats' rows are out of Format's order");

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

std::span<const FormatInfo> formatTable() noexcept { return table; }

const FormatInfo* findFormat(Format format) noexcept {
  const auto row = static_cast<std::size_t>(format);
  return row < table.size() ? &table.at(row) : nullptr;
}

std::string_view formatName(Format format) noexcept {
  const FormatInfo* row = findFormat(format);
  return row != nullptr ? row->name : "unknown";
}

std::string_view formatExtension(Format format) noexcept {
  const FormatInfo* row = findFormat(format);
  return row != nullptr ? row->extension : "";
}

std::optional<Format> formatFromName(std::string_view name) noexcept {
  for (const FormatInfo& row : table) {
    if (sameLetters(name, row.name)) {
      return row.format;
    }
  }
  return std::nullopt;
}

std::optional<Format> formatFromPath(const std::filesystem::path& path) {
  const std::string extension = path.extension().string();
  if (extension.size() < 2) {
    return std::nullopt;
  }
  const std::string_view typed = std::string_view(extension).substr(1);
  for (const FormatInfo& row : table) {
    if (sameLetters(typed, row.extension) ||
        (!row.otherExtension.empty() && sameLetters(typed, row.otherExtension))) {
      return row.format;
    }
  }
  return std::nullopt;
}

std::vector<std::string> knownExtensions() {
  std::vector<std::string> extensions;
  for (const FormatInfo& row : table) {
    // Appended, not concatenated: g++ 12 at -O3 sees a false overlap in "." + extension.
    std::string extension = ".";
    extension.append(row.extension);
    if (formatFromPath("mesh" + extension) == row.format) {
      extensions.push_back(std::move(extension));
    }
    if (!row.otherExtension.empty()) {
      extensions.emplace_back(".");
      extensions.back().append(row.otherExtension);
    }
    if (row.format == Format::Vtu) {
      extensions.emplace_back(".pvtu");
    }
  }
  return extensions;
}

bool holdsSides(Format format) noexcept {
  // A value of no format is taken to hold them, so that its data is checked in full.
  const FormatInfo* row = findFormat(format);
  return row == nullptr || row->sides;
}

bool writesNamedFiles(Format format) noexcept {
  const FormatInfo* row = findFormat(format);
  return row != nullptr && row->writeFiles != nullptr;
}

bool hasBinaryForm(Format format) noexcept {
  const FormatInfo* row = findFormat(format);
  return row != nullptr && !row->binaryForm.empty();
}

bool holdsCellType(Format format, CellType type) noexcept {
  const FormatInfo* row = findFormat(format);
  return row != nullptr &&
         std::find(row->cells.begin(), row->cells.end(), type) != row->cells.end();
}

}  // namespace rectmesh::io

namespace rectmesh::io {

FormatLimits formatLimits(Format format, int dimension) noexcept {
  const FormatInfo* row = findFormat(format);
  if (row == nullptr) {
    return {any, any, any, ""};
  }
  return row->limits.at(dimension == 3 ? 1 : 0);
}

FormatLimits formatLimits(Format format, CellType type) noexcept {
  const CellInfo& cell = cellInfo(type);
  FormatLimits limits = formatLimits(format, cell.dimension);
  // Legacy VTK's CELLS gives the count of its list, each cell's nodes and their count, as a
  // 32-bit integer.
  if (format == Format::Vtk) {
    limits.elements = int32 / static_cast<std::int64_t>(cell.nodes + 1);
  }
  return limits;
}

void requireWithinLimits(Format format, std::span<const NamedAxis> axes, TiedAxes tied) {
  requireWithinLimits(format, axes.size() == 3 ? CellType::Hexahedron : CellType::Quad, axes, tied);
}

// Each axis, the nodes (the product of the axes' node counts: cells + 1, or 2 cells + 1 for
// second-order cells) and the elements (cells of a grid box times the boxes) with, in Gmsh, the
// sides' faces (the faces of a box's side, two of tetrahedra, for each box of a side: the
// product of the other axes, twice over for each axis).
void requireWithinLimits(Format format, CellType type, std::span<const NamedAxis> axes,
                         TiedAxes tied) {
  const CellInfo& cell = cellInfo(type);
  if (!holdsCellType(format, type) || cell.dimension != static_cast<int>(axes.size())) {
    throw std::invalid_argument(std::string(formatName(format)) + ": its files cannot hold " +
                                std::string(cell.name) + " cells of " +
                                std::to_string(axes.size()) + " dimensions");
  }
  const FormatLimits limits = formatLimits(format, type);
  const std::int64_t order = cell.order;
  const std::int64_t facesPerBoxSide = type == CellType::Tetra ? 2 : 1;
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
    nodesOverflow = nodesOverflow || __builtin_mul_overflow(axis.cells, order, &along) ||
                    __builtin_add_overflow(along, 1, &along) ||
                    __builtin_mul_overflow(nodes, along, &nodes);
  }
  if (nodesOverflow || nodes > limits.nodes) {
    refuse(nodesOverflow ? "more nodes than 64 bits count" : std::to_string(nodes) + " nodes",
           limits.nodes);
  }
  // Gmsh numbers the sides' faces after the elements.
  const FormatInfo* row = findFormat(format);
  const bool withFaces = row != nullptr && row->facesNumberedWithElements;
  std::int64_t elements = cellsPerGridBox(type);
  bool elementsOverflow = false;
  for (const NamedAxis& axis : axes) {
    elementsOverflow = elementsOverflow || __builtin_mul_overflow(elements, axis.cells, &elements);
  }
  for (std::size_t across = 0; withFaces && across < axes.size(); ++across) {
    std::int64_t faces = 2 * facesPerBoxSide;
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
                            : std::to_string(elements) + (withFaces ? faces : " elements"),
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
