#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <rectmesh/elements/cell_type.hpp>

namespace rectmesh::io {

/// The file formats the library writes, in the order of formatTable's rows.
enum class Format {
  Vtu,     ///< VTK XML unstructured grid
  Vtk,     ///< VTK legacy unstructured grid, ASCII
  Msh,     ///< Gmsh MSH 4.1, ASCII
  Msh2,    ///< Gmsh MSH 2.2, ASCII, for readers that take no later version
  Inp,     ///< Abaqus input
  Svg,     ///< a picture of the numbered mesh
  Vtkhdf,  ///< VTKHDF 1.0 unstructured grid, an HDF5 file
  Xdmf,    ///< XDMF 3 with its heavy data in an HDF5 file beside it, and the sides' faces tagged
};

/// The largest mesh a format's files hold (their numbers' width) or, for SVG, that a picture
/// draws usefully (a pixel a cell on the largest canvas).
struct FormatLimits {
  std::int64_t nodes = 0;           ///< largest node count
  std::int64_t elements = 0;        ///< largest element count, sides' faces included where the
                                    ///< format numbers them with the elements
  std::int64_t cellsAlongAxis = 0;  ///< largest layers, rows or columns
  std::string_view why;             ///< what sets the limits, for messages
};

class BlockSink;
class MeshSource;
struct WriteOptions;
struct FilePart;
struct FileSize;
class OutputFileSet;

/// A format's writer: source, or the part of its file, to sink, a block at a time (what
/// writeMesh calls).
using FormatWriter = void (*)(BlockSink& sink, const MeshSource& source,
                              const WriteOptions& options, FilePart part);
/// The bytes a format's writer writes for source, in its binary form or not (what fileSize
/// calls).
using FormatSize = FileSize (*)(const MeshSource& source, bool binary);
/// A writer of files it must open by name, as HDF5 does (a file it can seek, not a stream):
/// begins each file of path (formatFiles) in files, writes it under files.contentPath's name and
/// ends it; the caller commits (what writeFile calls).
using FileSetWriter = void (*)(OutputFileSet& files, const std::string& path,
                               const MeshSource& source, const WriteOptions& options);

/// Everything the library and the program know of one format: a row of formatTable. Every
/// function of this header, writeMesh, fileSize and rectmesh-grid's format names, help and checks
/// read it, so that a format is added by its row and its writer.
struct FormatInfo {
  Format format = Format::Vtu;
  /// What --format and messages call it: "vtu", "vtk", "msh", "msh2", "inp", "svg", "vtkhdf" or
  /// "xdmf".
  std::string_view name;
  /// What a user knows it as ("Gmsh 4.1"), to tell apart formats that share an extension.
  std::string_view title;
  /// Its files' extension, without the dot. An extension shared by several formats is the
  /// first's of them (".msh" is MSH 4.1).
  std::string_view extension;
  /// What WriteOptions::binary makes of its files ("legacy VTK big-endian"); empty for a format
  /// that has no binary form.
  std::string_view binaryForm;
  /// Whether its files hold the mesh's sides, and so the writer needs MeshData::boundary.
  bool sides = false;
  /// Whether its files number the sides' faces on from the elements, so that the faces count
  /// against the element limit.
  bool facesNumberedWithElements = false;
  /// Its limits for a mesh of dimension 2 and 3.
  std::array<FormatLimits, 2> limits{};
  /// The cell types its files hold, whether or not the library writes them yet.
  std::span<const CellType> cells;
  /// The writer to a sink; for a format written by name, one that refuses (std::invalid_argument).
  FormatWriter write = nullptr;
  /// For a format written by name, the upper bound of its files' bytes (FileSize::exact false).
  FormatSize size = nullptr;
  /// The writer of a format written by name (VTKHDF, XDMF); null for the others.
  FileSetWriter writeFiles = nullptr;
  /// A second extension that names it ("hdf"), empty for none.
  std::string_view otherExtension;
};

/// Every format the library writes, a row each, in the order of Format's enumerators.
[[nodiscard]] std::span<const FormatInfo> formatTable() noexcept;

/// format's row of formatTable; null for a value that names no format.
[[nodiscard]] const FormatInfo* findFormat(Format format) noexcept;

/// "vtu", "vtk", "msh", "msh2", "inp", "svg", "vtkhdf" or "xdmf".
[[nodiscard]] std::string_view formatName(Format format) noexcept;

/// The file extension of format without its dot: its name, but "msh" for both Gmsh versions.
[[nodiscard]] std::string_view formatExtension(Format format) noexcept;

/// The format named name (as formatName gives it, in any case: "vtu" or "VTU"); nothing for any
/// other name.
[[nodiscard]] std::optional<Format> formatFromName(std::string_view name) noexcept;

/// The format of path's extension (".vtu" ..., in any case), ".msh" being MSH 4.1 and ".hdf"
/// VTKHDF; nothing for another or no extension.
[[nodiscard]] std::optional<Format> formatFromPath(const std::filesystem::path& path);

/// The extensions formats are known by, with their dots, in the table's order, for messages: each
/// format's own (one shared by several once), its other one, and ".pvtu" after VTU's, which names
/// a set of VTU pieces.
[[nodiscard]] std::vector<std::string> knownExtensions();

/// True for the formats whose files hold the mesh's sides, and so need MeshData::boundary.
[[nodiscard]] bool holdsSides(Format format) noexcept;

/// True for the formats written by name to a file that can be seeked (VTKHDF and XDMF, HDF5
/// files): not to standard output, a pipe or a sink, only through writeFile.
[[nodiscard]] bool writesNamedFiles(Format format) noexcept;

/// True for the formats that have a binary form (VTU, legacy VTK, MSH 4.1), which
/// WriteOptions::binary chooses; the others are written as text whatever it says.
[[nodiscard]] bool hasBinaryForm(Format format) noexcept;

/// True when format's files hold cells of type: VTU, legacy VTK and both Gmsh versions hold
/// every mesh cell type (VTKHDF and XDMF too), Abaqus the linear ones (quadrilaterals, hexahedra,
/// triangles, tetrahedra), SVG quadrilaterals and hexahedra.
[[nodiscard]] bool holdsCellType(Format format, CellType type) noexcept;

}  // namespace rectmesh::io

namespace rectmesh::io {

/// format's limits for a mesh of quadrilaterals (dimension 2) or of hexahedra (3): VTU and Gmsh
/// 4.1 take 64-bit numbers; legacy VTK and Gmsh 2.2 32-bit ones (legacy VTK's cell list, five
/// numbers a quadrilateral and nine a hexahedron, too); Abaqus labels of at most nine digits;
/// SVG at most 4096 cells along an axis.
[[nodiscard]] FormatLimits formatLimits(Format format, int dimension = 2) noexcept;

/// Throws std::length_error, naming the format and the limit, when a rows × columns mesh of
/// quadrilaterals is beyond what format holds (formatLimits).
void requireWithinLimits(Format format, std::int64_t rows, std::int64_t columns);

/// The same for a layers × rows × columns mesh of hexahedra: each axis, the nodes and the
/// elements (with the faces of the six sides in Gmsh) within the limits.
void requireWithinLimits(Format format, std::int64_t layers, std::int64_t rows,
                         std::int64_t columns);

/// One axis of a mesh as a message names it: its cells and "rows", "columns" or "layers".
struct NamedAxis {
  std::int64_t cells = 0;
  std::string_view name;
};

/// Which of equally long axes beyond the limit a message names.
enum class TiedAxes { LastNamed, FirstNamed };

/// The check of both requireWithinLimits above, for a mesh of two axes (quadrilaterals) or three
/// (hexahedra) in the order a message names the size in (layers, rows, columns there), for a
/// caller whose users name them otherwise. The limits do not depend on that order.
void requireWithinLimits(Format format, std::span<const NamedAxis> axes,
                         TiedAxes tied = TiedAxes::LastNamed);

/// format's limits for a mesh of cells of type: those of its dimension, but legacy VTK's cell
/// list holds each cell's nodes and one more number.
[[nodiscard]] FormatLimits formatLimits(Format format, CellType type) noexcept;

/// The same check for a mesh of cells of type cut from the grid boxes of axes: its nodes (2n + 1
/// along an axis of n cells for second-order cells), its elements (two triangles or six
/// tetrahedra a box) and, in Gmsh, its sides' faces (two a box's side of tetrahedra). Throws
/// std::invalid_argument, naming the format and the type, when format's files hold no such cells
/// (holdsCellType) or the type is not of axes' dimension, before any other check.
void requireWithinLimits(Format format, CellType type, std::span<const NamedAxis> axes,
                         TiedAxes tied = TiedAxes::LastNamed);

}  // namespace rectmesh::io
