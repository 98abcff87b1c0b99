// Meshes without elements (0 x N and N x 0): every format's whole file, and the progress.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/numerator.hpp>

namespace {

namespace io = rectmesh::io;

// One case of the test: a format, its encoding and the whole file it must give. One text serves
// all three mesh shapes, since at most the size named in a heading differs between them.
struct Empty {
  const char* name;
  io::Format format;
  bool binary;
  std::string expected;  // "ROWS x COLUMNS" stands for the mesh's size
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Empty.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const Empty& empty, std::ostream* out) { *out << empty.name; }

// Builds the mesh and writes it into memory, appending each progress report to calls in the order
// it arrives. calls is dereferenced unchecked, so it must not be null.
std::string written(std::int32_t rows, std::int32_t columns, const Empty& empty,
                    std::vector<std::pair<std::uint64_t, std::uint64_t>>* calls) {
  rectmesh::ElementMesh<rectmesh::QuadCell> mesh(
      rows, columns, rectmesh::makeRule(rectmesh::AxisOrder::Rows, rows, columns));
  mesh.generate();
  // Kept as a named object because its address goes into the mesh data, which is read during the
  // write below.
  const rectmesh::BoundarySets boundary = rectmesh::boundarySets(mesh);
  std::ostringstream out;
  io::writeMesh(
      out, empty.format, io::meshData(mesh, {}, &boundary),
      {.binary = empty.binary, .progress = [calls](std::uint64_t done, std::uint64_t total) {
         // The lambda captures the pointer, not the vector, so the reports land in the caller's
         // vector even if the callback is copied.
         calls->emplace_back(done, total);
       }});
  // On an rvalue stream, str() can hand over the buffer instead of copying it.
  return std::move(out).str();
}

// Fills the mesh's size into an expected text: for 0 and 3, the placeholder becomes "0 x 3". A
// text without the placeholder comes back unchanged.
std::string sized(std::string text, std::int32_t rows, std::int32_t columns) {
  const std::string size = std::to_string(rows) + " x " + std::to_string(columns);
  // Each search resumes where the last replacement began. This ends because the inserted digits
  // can't form the placeholder again.
  for (std::size_t at = text.find("ROWS x COLUMNS"); at != std::string::npos;
       at = text.find("ROWS x COLUMNS", at)) {
    // 14 is the length of "ROWS x COLUMNS"; it must change with the placeholder.
    text.replace(at, 14, size);
  }
  return text;
}

class EmptyMeshFile : public ::testing::TestWithParam<Empty> {};

// The expected files hold no nodes either, even for 4 x 0, where (rows + 1) * (columns + 1) would
// give 5.
TEST_P(EmptyMeshFile, IsTheWholeExpectedText) {
  for (const auto& [rows, columns] : {std::pair{0, 3}, std::pair{4, 0}, std::pair{0, 0}}) {
    SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns));
    // Fresh for each shape, so the check below sees the reports of a single write.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    EXPECT_EQ(written(rows, columns, GetParam(), &calls),
              sized(GetParam().expected, rows, columns));
    // No work, all of it done: one call at the end.
    EXPECT_EQ(calls, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 0}}));
  }
}

// The arrays keep their opening and closing tags with no values between. The raw string starts
// right at the XML declaration, as nothing may precede it, and its last line break is part of the
// expected file.
const std::string vtuAscii = R"(<?xml version="1.0"?>
<VTKFile type="UnstructuredGrid" version="1.0" byte_order="LittleEndian" header_type="UInt64">
  <UnstructuredGrid>
    <Piece NumberOfPoints="0" NumberOfCells="0">
      <PointData Scalars="node">
        <DataArray type="Int64" Name="node" format="ascii">
        </DataArray>
      </PointData>
      <CellData Scalars="element">
        <DataArray type="Int64" Name="element" format="ascii">
        </DataArray>
      </CellData>
      <Points>
        <DataArray type="Float64" Name="Points" NumberOfComponents="3" format="ascii">
        </DataArray>
      </Points>
      <Cells>
        <DataArray type="Int64" Name="connectivity" format="ascii">
        </DataArray>
        <DataArray type="Int64" Name="offsets" format="ascii">
        </DataArray>
        <DataArray type="UInt8" Name="types" format="ascii">
        </DataArray>
      </Cells>
    </Piece>
  </UnstructuredGrid>
</VTKFile>
)";

// Six arrays of no values: each a 64-bit length of 0, the next at 8 bytes on.
const std::string vtuBinary = R"(<?xml version="1.0"?>
<VTKFile type="UnstructuredGrid" version="1.0" byte_order="LittleEndian" header_type="UInt64">
  <UnstructuredGrid>
    <Piece NumberOfPoints="0" NumberOfCells="0">
      <PointData Scalars="node">
        <DataArray type="Int64" Name="node" format="appended" offset="40"/>
      </PointData>
      <CellData Scalars="element">
        <DataArray type="Int64" Name="element" format="appended" offset="32"/>
      </CellData>
      <Points>
        <DataArray type="Float64" Name="Points" NumberOfComponents="3" format="appended" offset="24"/>
      </Points>
      <Cells>
        <DataArray type="Int64" Name="connectivity" format="appended" offset="16"/>
        <DataArray type="Int64" Name="offsets" format="appended" offset="8"/>
        <DataArray type="UInt8" Name="types" format="appended" offset="0"/>
      </Cells>
    </Piece>
  </UnstructuredGrid>
  <AppendedData encoding="raw">
   _)" + std::string(48, '\0') +
                              "\n  </AppendedData>\n</VTKFile>\n";

// The attribute headings and their lookup tables stay although no values follow them.
const std::string vtk = R"(# vtk DataFile Version 3.0
rectmesh: ROWS x COLUMNS quadrilaterals
ASCII
DATASET UNSTRUCTURED_GRID
POINTS 0 double
CELLS 0 0
CELL_TYPES 0
POINT_DATA 0
SCALARS node int 1
LOOKUP_TABLE default
CELL_DATA 0
SCALARS element int 1
LOOKUP_TABLE default
)";

// An empty model as Gmsh itself writes one: no entities, as there is no domain, and no nodes
// or elements sections, whose empty tag ranges gmsh -check warns about.
const std::string msh = R"($MeshFormat
4.1 0 8
$EndMeshFormat
$Entities
0 0 0 0
$EndEntities
)";

// Version 2.2 has no entities; its empty sections are counts of 0.
const std::string msh2 = R"($MeshFormat
2.2 0 8
$EndMeshFormat
$Nodes
0
$EndNodes
$Elements
0
$EndElements
)";

// No element keyword, which Abaqus refuses without an element under it, and no sets.
const std::string inp = R"(*Heading
rectmesh: ROWS x COLUMNS quadrilaterals
*Node
)";

// The group of elements is opened and closed around nothing. No placeholder occurs here, so the
// same bytes are expected for all three shapes.
const std::string svg = R"(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">
<rect width="100%" height="100%" fill="white"/>
<g class="elements" fill="#eef3fb" stroke="#24292f" stroke-width="1">
</g>
</svg>
)";

// Vtu is listed twice, once per encoding; the other formats are tested as text only.
INSTANTIATE_TEST_SUITE_P(EveryFormat, EmptyMeshFile,
                         ::testing::Values(Empty{"Vtu", io::Format::Vtu, false, vtuAscii},
                                           Empty{"BinaryVtu", io::Format::Vtu, true, vtuBinary},
                                           Empty{"Vtk", io::Format::Vtk, false, vtk},
                                           Empty{"Msh", io::Format::Msh, false, msh},
                                           Empty{"Msh2", io::Format::Msh2, false, msh2},
                                           Empty{"Inp", io::Format::Inp, false, inp},
                                           Empty{"Svg", io::Format::Svg, false, svg}),
                         [](const ::testing::TestParamInfo<Empty>& param) {
                           // The name becomes the test's suffix, so it must be unique and free of
                           // spaces and punctuation. Without this function the cases would be
                           // numbered from 0.
                           return std::string(param.param.name);
                         });

}  // namespace
