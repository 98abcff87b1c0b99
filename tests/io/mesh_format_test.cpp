#include <rectmesh/io/mesh_format.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <rectmesh/elements/cell_type.hpp>

namespace {

using rectmesh::CellType;
using rectmesh::io::Format;

constexpr std::int64_t any = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int32 = std::numeric_limits<std::int32_t>::max();

struct Limits {
  std::int64_t nodes;
  std::int64_t elements;
  std::int64_t cellsAlongAxis;
};

// What each format is, written out here apart from the library's table: a row each.
struct Known {
  Format format;
  const char* name;
  const char* extension;
  Format ofExtension;  // what a path with the extension is written as
  bool binary;
  bool sides;
  Limits plane;  // of a mesh of quadrilaterals
  Limits box;    // of hexahedra
  std::vector<CellType> cells;
  bool named = false;  // written by name, to a file it can seek
};

// Both Gmsh versions are .msh files; a .msh path is the current version, 4.1.
const std::vector<Known> formats{
    {Format::Vtu,
     "vtu",
     "vtu",
     Format::Vtu,
     true,
     false,
     {any, any, any},
     {any, any, any},
     {CellType::Quad, CellType::Hexahedron, CellType::Triangle, CellType::Tetra, CellType::Quad9,
      CellType::Hexahedron27}},
    // A legacy VTK cell list holds five numbers a quadrilateral and nine a hexahedron.
    {Format::Vtk,
     "vtk",
     "vtk",
     Format::Vtk,
     true,
     false,
     {int32, int32 / 5, any},
     {int32, int32 / 9, any},
     {CellType::Quad, CellType::Hexahedron, CellType::Triangle, CellType::Tetra, CellType::Quad9,
      CellType::Hexahedron27}},
    {Format::Msh,
     "msh",
     "msh",
     Format::Msh,
     true,
     true,
     {any, any, any},
     {any, any, any},
     {CellType::Quad, CellType::Hexahedron, CellType::Triangle, CellType::Tetra, CellType::Quad9,
      CellType::Hexahedron27}},
    {Format::Msh2,
     "msh2",
     "msh",
     Format::Msh,
     false,
     true,
     {int32, int32, any},
     {int32, int32, any},
     {CellType::Quad, CellType::Hexahedron, CellType::Triangle, CellType::Tetra, CellType::Quad9,
      CellType::Hexahedron27}},
    {Format::Inp,
     "inp",
     "inp",
     Format::Inp,
     false,
     true,
     {999'999'999, 999'999'999, any},
     {999'999'999, 999'999'999, any},
     {CellType::Quad, CellType::Hexahedron, CellType::Triangle, CellType::Tetra}},
    {Format::Svg,
     "svg",
     "svg",
     Format::Svg,
     false,
     false,
     {any, any, 4096},
     {any, any, 4096},
     {CellType::Quad, CellType::Hexahedron}},
    {Format::Vtkhdf,
     "vtkhdf",
     "vtkhdf",
     Format::Vtkhdf,
     false,
     false,
     {any, any, any},
     {any, any, any},
     {CellType::Quad, CellType::Hexahedron, CellType::Triangle, CellType::Tetra, CellType::Quad9,
      CellType::Hexahedron27},
     true},
    {Format::Xdmf,
     "xdmf",
     "xdmf",
     Format::Xdmf,
     false,
     true,
     {any, any, any},
     {any, any, any},
     {CellType::Quad, CellType::Hexahedron, CellType::Triangle, CellType::Tetra, CellType::Quad9,
      CellType::Hexahedron27},
     true},
};

const Known& knownAs(Format format) {
  const auto found = std::find_if(formats.begin(), formats.end(),
                                  [format](const Known& known) { return known.format == format; });
  if (found == formats.end()) {
    throw std::out_of_range("no expected facts for format " +
                            std::to_string(static_cast<int>(format)));
  }
  return *found;
}

void expectLimits(Format format, int dimension, const Limits& expected) {
  const rectmesh::io::FormatLimits limits = rectmesh::io::formatLimits(format, dimension);
  EXPECT_EQ(limits.nodes, expected.nodes) << dimension;
  EXPECT_EQ(limits.elements, expected.elements) << dimension;
  EXPECT_EQ(limits.cellsAlongAxis, expected.cellsAlongAxis) << dimension;
  EXPECT_FALSE(limits.why.empty()) << dimension;
}

// Every row of the table, and every fact the library derives from it, against the facts above;
// a row the facts do not know of fails, as does a known format without its row.
TEST(MeshFormat, EveryRowOfTheTableIsTheKnownFormat) {
  const std::span<const rectmesh::io::FormatInfo> table = rectmesh::io::formatTable();
  ASSERT_EQ(table.size(), formats.size());
  for (const rectmesh::io::FormatInfo& row : table) {
    const Known& known = knownAs(row.format);
    SCOPED_TRACE(known.name);
    EXPECT_EQ(rectmesh::io::findFormat(row.format), &row);
    EXPECT_EQ(row.name, known.name);
    EXPECT_NE(row.write, nullptr);
    EXPECT_NE(row.size, nullptr);
    EXPECT_EQ(rectmesh::io::formatName(known.format), known.name);
    EXPECT_EQ(rectmesh::io::formatFromName(known.name), known.format);
    EXPECT_EQ(rectmesh::io::formatExtension(known.format), known.extension);
    EXPECT_EQ(rectmesh::io::formatFromPath(std::string("out/mesh.") + known.extension),
              known.ofExtension);
    EXPECT_EQ(rectmesh::io::hasBinaryForm(known.format), known.binary);
    EXPECT_EQ(rectmesh::io::holdsSides(known.format), known.sides);
    EXPECT_EQ(rectmesh::io::writesNamedFiles(known.format), known.named);
    EXPECT_EQ(row.writeFiles != nullptr, known.named);
    expectLimits(known.format, 2, known.plane);
    expectLimits(known.format, 3, known.box);
    for (const CellType type : rectmesh::MeshCellTypes) {
      const bool held =
          std::find(known.cells.begin(), known.cells.end(), type) != known.cells.end();
      EXPECT_EQ(rectmesh::io::holdsCellType(known.format, type), held)
          << rectmesh::cellInfo(type).name;
    }
  }
}

// Abaqus holds what it has an element type for; every format holds today's quadrilaterals and
// hexahedra; a face type makes no mesh of any format.
TEST(MeshFormat, CellTypesHeldAgreeWithTheCellTable) {
  for (const CellType type : rectmesh::MeshCellTypes) {
    EXPECT_EQ(rectmesh::io::holdsCellType(Format::Inp, type),
              !rectmesh::cellInfo(type).abaqusType.empty())
        << rectmesh::cellInfo(type).name;
  }
  for (const rectmesh::io::FormatInfo& row : rectmesh::io::formatTable()) {
    EXPECT_TRUE(rectmesh::io::holdsCellType(row.format, CellType::Quad)) << row.name;
    EXPECT_TRUE(rectmesh::io::holdsCellType(row.format, CellType::Hexahedron)) << row.name;
    EXPECT_FALSE(rectmesh::io::holdsCellType(row.format, CellType::Line)) << row.name;
    EXPECT_FALSE(rectmesh::io::holdsCellType(row.format, CellType::Line3)) << row.name;
  }
}

// A value of no format has no name, extension, binary form or cells.
// The extensions a message lists are those that name a format (and .pvtu, a set of VTU pieces),
// each once, every format's own among them.
TEST(MeshFormat, KnownExtensionsEachNameAFormatOnceAndMissNone) {
  const std::vector<std::string> known = rectmesh::io::knownExtensions();
  for (const std::string& extension : known) {
    EXPECT_EQ(std::count(known.begin(), known.end(), extension), 1) << extension;
    EXPECT_TRUE(extension == ".pvtu" || rectmesh::io::formatFromPath("m" + extension).has_value())
        << extension;
  }
  for (const rectmesh::io::FormatInfo& row : rectmesh::io::formatTable()) {
    for (const std::string_view extension : {row.extension, row.otherExtension}) {
      if (!extension.empty()) {
        EXPECT_NE(std::find(known.begin(), known.end(), "." + std::string(extension)), known.end())
            << row.name;
      }
    }
  }
  EXPECT_NE(std::find(known.begin(), known.end(), ".pvtu"), known.end());
}

TEST(MeshFormat, AValueOfNoFormatHasNoRow) {
  const auto none = static_cast<Format>(formats.size());
  EXPECT_EQ(rectmesh::io::findFormat(none), nullptr);
  EXPECT_EQ(rectmesh::io::formatName(none), "unknown");
  EXPECT_EQ(rectmesh::io::formatExtension(none), "");
  EXPECT_FALSE(rectmesh::io::hasBinaryForm(none));
  EXPECT_FALSE(rectmesh::io::holdsCellType(none, CellType::Quad));
}

// Users type names and extensions in either case; the file keeps the name they typed.
TEST(MeshFormat, NamesAndExtensionsAreReadInAnyCase) {
  EXPECT_EQ(rectmesh::io::formatFromName("VTU"), Format::Vtu);
  EXPECT_EQ(rectmesh::io::formatFromName("Msh"), Format::Msh);
  EXPECT_EQ(rectmesh::io::formatFromName("MSH2"), Format::Msh2);
  EXPECT_EQ(rectmesh::io::formatFromPath("out/mesh.MSH"), Format::Msh);
  EXPECT_EQ(rectmesh::io::formatFromPath("out/MESH.INP"), Format::Inp);
  EXPECT_EQ(rectmesh::io::formatFromPath("out/mesh.sVg"), Format::Svg);
  // VTKHDF's files are .vtkhdf or, as VTK's examples name them, .hdf.
  EXPECT_EQ(rectmesh::io::formatFromPath("out/mesh.HDF"), Format::Vtkhdf);
  EXPECT_EQ(rectmesh::io::formatFromPath("out/mesh.VtkHdf"), Format::Vtkhdf);
}

TEST(MeshFormat, OtherNamesAndExtensionsAreNoFormat) {
  for (const char* name : {"", "vt", "vtux", "stl", ".vtu", "VTU2", "v\xd4u", "msh4", "msh22"}) {
    EXPECT_EQ(rectmesh::io::formatFromName(name), std::nullopt) << name;
  }
  for (const char* path :
       {"mesh", "mesh.", "mesh.STL", "mesh.stl", "vtu", ".hidden/mesh", "mesh.vtu.gz", "mesh.msh2",
        "mesh.MSH2", "mesh.msh4", "mesh.h5", "mesh.hdf5"}) {
    EXPECT_EQ(rectmesh::io::formatFromPath(path), std::nullopt) << path;
  }
}

}  // namespace

namespace {

// A mesh size in cells; each axis has one node more than it has cells. So 1290 cells a side give
// 1291 cubed = 2151685171 nodes, past 32 bits, while 998 a side give 999 cubed = 997002999, which
// nine digits still hold.
struct Size {
  const char* name;
  Format format;
  std::int64_t layers;  // 0: a mesh of quadrilaterals
  std::int64_t rows;
  std::int64_t columns;
  const char* refusal;  // the whole message, or nullptr when the mesh fits
};

// GoogleTest finds this overload through the argument's namespace and shows the case's name where
// it would otherwise dump the struct's bytes.
void PrintTo(const Size& size, std::ostream* out) { *out << size.name; }

// In msh2 the boundary is counted with the cells. A 1 x 1 x n box has n elements and 4n + 2 faces,
// so n = 429496729 gives exactly 2147483647 and the next n gives 2147483652. A 1 x n plane has n
// elements and 2n + 2 edges, so n = 715827882 gives 2147483648, one too many.
class WithinLimits : public ::testing::TestWithParam<Size> {};

// A vtk hexahedron takes nine numbers: 9 x 238609294 = 2147483646 fits in 32 bits, one cell more
// gives 2147483655. A quadrilateral takes five, which puts the plane's limit at 429496729.
TEST_P(WithinLimits, RefusesWhatTheFormatCannotHoldAndNoMore) {
  const Size& size = GetParam();
  const auto check = [&size] {
    // Planes and boxes go through different overloads, so zero layers is a marker here and never
    // reaches the function as a size.
    if (size.layers == 0) {
      rectmesh::io::requireWithinLimits(size.format, size.rows, size.columns);
    } else {
      rectmesh::io::requireWithinLimits(size.format, size.layers, size.rows, size.columns);
    }
  };
  if (size.refusal == nullptr) {
    EXPECT_NO_THROW(check());
    return;
  }
  try {
    check();
    // FAIL records the failure and returns from the test. An exception of another type is not
    // caught below and fails the test as well.
    FAIL() << "accepted";
  } catch (const std::length_error& error) {
    // The full text is compared, including the axis it blames: with 5000 cells on every side, an
    // svg must name the columns.
    EXPECT_STREQ(error.what(), size.refusal);
  }
}

// Each limit at its last accepted size and one past it, in both dimensions: the axes, the nodes
// (the product of three node counts), the elements with the six sides' faces in Gmsh, legacy
// VTK's cell list of nine numbers a hexahedron, and counts beyond 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Sizes, WithinLimits,
    ::testing::Values(
        Size{"svg_layers", Format::Svg, 4097, 1, 1,
             "svg: a 4097 x 1 x 1 mesh has 4097 layers, more than 4096: a picture of more than "
             "4096 cells along a side draws none of them"},
        Size{"svg_tie_names_columns", Format::Svg, 5000, 5000, 5000,
             "svg: a 5000 x 5000 x 5000 mesh has 5000 columns, more than 4096: a picture of more "
             "than 4096 cells along a side draws none of them"},
        Size{"svg_plane_tie_names_columns", Format::Svg, 0, 5000, 5000,
             "svg: a 5000 x 5000 mesh has 5000 columns, more than 4096: a picture of more than "
             "4096 cells along a side draws none of them"},
        Size{"svg_rows_of_a_box", Format::Svg, 4096, 4097, 4096,
             "svg: a 4096 x 4097 x 4096 mesh has 4097 rows, more than 4096: a picture of more "
             "than 4096 cells along a side draws none of them"},
        Size{"vtk_last_box_of_cells", Format::Vtk, 1, 1, 238'609'294, nullptr},
        Size{"vtk_cells_nine_numbers_each", Format::Vtk, 1, 1, 238'609'295,
             "vtk: a 1 x 1 x 238609295 mesh has 238609295 elements, more than 238609294: legacy "
             "VTK files hold 32-bit integers"},
        Size{"vtk_plane_five_numbers_each", Format::Vtk, 0, 1, 429'496'730,
             "vtk: a 1 x 429496730 mesh has 429496730 elements, more than 429496729: legacy VTK "
             "files hold 32-bit integers"},
        Size{"vtk_nodes", Format::Vtk, 1290, 1290, 1290,
             "vtk: a 1290 x 1290 x 1290 mesh has 2151685171 nodes, more than 2147483647: legacy "
             "VTK files hold 32-bit integers"},
        Size{"msh2_last_strip", Format::Msh2, 1, 1, 429'496'729, nullptr},
        Size{"msh2_faces_after_elements", Format::Msh2, 1, 1, 429'496'730,
             "msh2: a 1 x 1 x 429496730 mesh has 2147483652 elements and faces, more than "
             "2147483647: Gmsh 2.2 readers take 32-bit tags"},
        // Every face of a box counts, each the product of the other two axes.
        Size{"msh2_last_slab", Format::Msh2, 2, 23'169, 23'169, nullptr},
        Size{"msh2_faces_of_every_axis", Format::Msh2, 2, 23'169, 23'170,
             "msh2: a 2 x 23169 x 23170 mesh has 2147488276 elements and faces, more than "
             "2147483647: Gmsh 2.2 readers take 32-bit tags"},
        Size{"msh2_plane_edges_after_elements", Format::Msh2, 0, 1, 715'827'882,
             "msh2: a 1 x 715827882 mesh has 2147483648 elements and edges, more than "
             "2147483647: Gmsh 2.2 readers take 32-bit tags"},
        Size{"inp_last_cube", Format::Inp, 998, 998, 998, nullptr},
        Size{"inp_nodes", Format::Inp, 999, 999, 999,
             "inp: a 999 x 999 x 999 mesh has 1000000000 nodes, more than 999999999: Abaqus "
             "labels have at most nine digits"},
        Size{"vtu_last_cube_of_64_bits", Format::Vtu, 2'097'150, 2'097'150, 2'097'150, nullptr},
        Size{"vtu_nodes_past_64_bits", Format::Vtu, 2'097'151, 2'097'151, 2'097'151,
             "vtu: a 2097151 x 2097151 x 2097151 mesh has more nodes than 64 bits count, more "
             "than 9223372036854775807: VTU files number nodes and elements with 64-bit "
             "integers"},
        // An axis of the most cells: its node count alone is past 64 bits.
        Size{"vtu_nodes_of_the_longest_axis", Format::Vtu, 0, 9'223'372'036'854'775'807, 1,
             "vtu: a 9223372036854775807 x 1 mesh has more nodes than 64 bits count, more than "
             "9223372036854775807: VTU files number nodes and elements with 64-bit integers"},
        Size{"msh_box_nodes_of_the_longest_axis", Format::Msh, 1, 1, 9'223'372'036'854'775'807,
             "msh: a 1 x 1 x 9223372036854775807 mesh has more nodes than 64 bits count, more "
             "than 9223372036854775807: Gmsh 4.1 files tag nodes and elements with 64-bit "
             "integers"},
        Size{"msh_faces_past_64_bits", Format::Msh, 1, 2'000'000'000'000'000'000, 1,
             "msh: a 1 x 2000000000000000000 x 1 mesh has more elements than 64 bits count, "
             "more than 9223372036854775807: Gmsh 4.1 files tag nodes and elements with 64-bit "
             "integers"}),
    [](const ::testing::TestParamInfo<Size>& param) { return std::string(param.param.name); });

}  // namespace
