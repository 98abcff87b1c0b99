// The writers over triangles, tetrahedra, quad9 and hexahedron27: every format that holds a type
// writes it the same on one thread as on several, in the bytes fileSize says; a format that does
// not hold it refuses it before any byte; and a piece of the mesh is its block of the whole, in
// the whole's numbers.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <rectmesh/elements/cell_type.hpp>
#include <rectmesh/elements/point.hpp>
#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/sources/structured_partition.hpp>
#include <rectmesh/io/sources/structured_piece.hpp>
#include <rectmesh/io/write_file.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

#include "scratch_folder.hpp"

namespace rectmesh::io {
namespace {

struct CellCase {
  const char* name;
  CellType type;
  AxisOrder order;
  std::array<std::int64_t, 3> cells;  // x, y, z
};

void PrintTo(const CellCase& cellCase, std::ostream* out) { *out << cellCase.name; }

// Graded lines of long digits, crossing 9/10 and 99/100 in node and element numbers.
AxisLines linesAlong(const CellCase& cellCase, std::size_t axis) {
  const double lower = -0.35 + static_cast<double>(axis);
  return AxisLines::graded(cellCase.cells.at(axis), lower, lower + 2.3,
                           1.2 + (0.3 * static_cast<double>(axis)));
}

template <std::size_t D>
StructuredMesh<D> meshOf(const CellCase& cellCase) {
  return [&cellCase]<std::size_t... Axis>(std::index_sequence<Axis...>) {
    return StructuredMesh<D>(
        cellCase.order, std::array<AxisLines, D>{linesAlong(cellCase, Axis)...}, cellCase.type);
  }
  (std::make_index_sequence<D>());
}

std::string written(Format format, const MeshSource& source, bool binary, unsigned threads) {
  std::ostringstream out;
  StreamSink sink(out, "test");
  WriteOptions options;
  options.binary = binary;
  options.threads = threads;
  writeMesh(sink, format, source, options);
  return std::move(out).str();
}

// The files of a format written by name (HDF5's), each file's bytes in the order written.
std::vector<std::string> writtenFiles(Format format, const MeshSource& source, unsigned threads) {
  const test::ScratchFolder scratch;
  WriteOptions options;
  options.threads = threads;
  writeFile(scratch / "mesh.out", format, source, options);
  std::vector<std::string> files;
  for (const std::string& path : formatFiles(format, scratch / "mesh.out")) {
    std::ifstream in(path, std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

// A format written by name writes the same files on one thread as on four, within the bound its
// size gives, and refuses a sink before any byte.
void expectNamedFiles(const FormatInfo& row, const MeshSource& source) {
  std::ostringstream out;
  StreamSink sink(out, "test");
  EXPECT_THROW(writeMesh(sink, row.format, source, {}), std::invalid_argument);
  EXPECT_TRUE(out.str().empty());
  const std::vector<std::string> one = writtenFiles(row.format, source, 1);
  EXPECT_EQ(writtenFiles(row.format, source, 4), one);
  std::uint64_t bytes = 0;
  for (const std::string& file : one) {
    EXPECT_FALSE(file.empty());
    bytes += file.size();
  }
  const FileSize size = fileSize(row.format, source);
  EXPECT_FALSE(size.exact);
  EXPECT_GE(size.bytes, bytes);
}

void expectEveryFormat(const MeshSource& source) {
  for (const FormatInfo& row : formatTable()) {
    SCOPED_TRACE(std::string(row.name));
    if (holdsCellType(row.format, source.cellType()) && writesNamedFiles(row.format)) {
      expectNamedFiles(row, source);
      continue;
    }
    if (!holdsCellType(row.format, source.cellType())) {
      // Refused before a byte, by the size as by the writer.
      std::ostringstream out;
      StreamSink sink(out, "test");
      const std::string message = std::string(row.name) + ": its files cannot hold " +
                                  std::string(source.cell().name) + " cells of " +
                                  std::to_string(source.dimension()) + " dimensions";
      try {
        writeMesh(sink, row.format, source, {});
        ADD_FAILURE() << "written";
      } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()), message);
      }
      EXPECT_TRUE(out.str().empty());
      EXPECT_THROW(static_cast<void>(fileSize(row.format, source)), std::invalid_argument);
      continue;
    }
    for (const bool binary : {false, true}) {
      if (binary && !hasBinaryForm(row.format)) {
        continue;
      }
      SCOPED_TRACE(binary ? "binary" : "text");
      const std::string one = written(row.format, source, binary, 1);
      EXPECT_EQ(written(row.format, source, binary, 4), one);
      WriteOptions options;
      options.binary = binary;
      const FileSize size = fileSize(row.format, source, options);
      EXPECT_TRUE(size.exact);
      EXPECT_EQ(size.bytes, one.size());
      // The closed forms of the text sizes are of quadrilaterals' and hexahedra's numbers.
      EXPECT_EQ(size.counted, !binary);
    }
  }
}

// Every piece of a partition holds its block: its elements are the whole's elements of the same
// global numbers, node for node under the global node numbers, and its nodes lie where the
// whole's of those numbers do; together the pieces hold every element once.
template <std::size_t D>
void expectPieces(const StructuredMesh<D>& mesh, std::int64_t pieces) {
  std::array<std::int64_t, D> cells{};
  for (std::size_t axis = 0; axis < D; ++axis) {
    cells.at(axis) = mesh.cells(axis);
  }
  const StructuredPartition<D> partition(cells, pieces);
  const std::size_t perCell = cellInfo(mesh.cellType()).nodes;
  std::vector<GlobalNumber> wholeCells(static_cast<std::size_t>(mesh.elementCount()) * perCell);
  mesh.elementNodes(1, wholeCells);
  std::vector<Point3> wholePoints(static_cast<std::size_t>(mesh.nodeCount()));
  mesh.nodePositions(1, wholePoints);
  std::vector<int> seen(static_cast<std::size_t>(mesh.elementCount()) + 1, 0);
  for (std::int64_t piece = 0; piece < partition.pieces(); ++piece) {
    SCOPED_TRACE("piece " + std::to_string(piece));
    const StructuredPiece<D> part(mesh, partition.block(piece));
    ASSERT_EQ(part.cellType(), mesh.cellType());
    const auto nodes = static_cast<std::size_t>(part.nodeCount());
    const auto elements = static_cast<std::size_t>(part.elementCount());
    std::vector<GlobalNumber> globalNodes(nodes);
    part.globalNodeNumbers(1, globalNodes);
    std::vector<Point3> points(nodes);
    part.nodePositions(1, points);
    for (std::size_t k = 0; k < nodes; ++k) {
      const Point3& there = wholePoints.at(static_cast<std::size_t>(globalNodes[k] - 1));
      EXPECT_TRUE(points[k].x == there.x && points[k].y == there.y && points[k].z == there.z)
          << "node " << k + 1;
    }
    std::vector<GlobalNumber> globalElements(elements);
    part.globalElementNumbers(1, globalElements);
    std::vector<GlobalNumber> own(elements * perCell);
    part.elementNodes(1, own);
    for (std::size_t e = 0; e < elements; ++e) {
      const auto global = static_cast<std::size_t>(globalElements[e]);
      ++seen.at(global);
      for (std::size_t k = 0; k < perCell; ++k) {
        EXPECT_EQ(globalNodes.at(static_cast<std::size_t>(own[(e * perCell) + k] - 1)),
                  wholeCells.at(((global - 1) * perCell) + k))
            << "element " << e + 1 << " node " << k;
      }
    }
    // A piece's files: the same on several threads, in the bytes said.
    for (const bool binary : {false, true}) {
      const std::string one = written(Format::Vtu, part, binary, 1);
      EXPECT_EQ(written(Format::Vtu, part, binary, 3), one);
      WriteOptions options;
      options.binary = binary;
      EXPECT_EQ(fileSize(Format::Vtu, part, options).bytes, one.size());
    }
  }
  EXPECT_TRUE(std::all_of(seen.begin() + 1, seen.end(), [](int count) { return count == 1; }));
}

class CellFiles : public ::testing::TestWithParam<CellCase> {};

TEST_P(CellFiles, EveryFormatHoldingTheTypeWritesItInTheBytesSaid) {
  const CellCase& cellCase = GetParam();
  if (cellInfo(cellCase.type).dimension == 2) {
    const StructuredMesh<2> mesh = meshOf<2>(cellCase);
    expectEveryFormat(StructuredSource<2>(mesh));
  } else {
    const StructuredMesh<3> mesh = meshOf<3>(cellCase);
    expectEveryFormat(StructuredSource<3>(mesh));
  }
}

TEST_P(CellFiles, PiecesHoldTheirBlocksInTheWholesNumbers) {
  const CellCase& cellCase = GetParam();
  if (cellInfo(cellCase.type).dimension == 2) {
    expectPieces(meshOf<2>(cellCase), 3);
  } else {
    expectPieces(meshOf<3>(cellCase), 4);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CellFiles,
    ::testing::Values(
        CellCase{"triangle_rows", CellType::Triangle, AxisOrder::Rows, {4, 3, 1}},
        CellCase{"triangle_columns", CellType::Triangle, AxisOrder::Columns, {7, 2, 1}},
        CellCase{"quad9_rows", CellType::Quad9, AxisOrder::Rows, {3, 4, 1}},
        CellCase{"quad9_columns", CellType::Quad9, AxisOrder::Columns, {5, 3, 1}},
        CellCase{"tetra_xyz", CellType::Tetra, AxisOrder::Xyz, {3, 2, 4}},
        CellCase{"tetra_zyx", CellType::Tetra, AxisOrder::Zyx, {2, 3, 2}},
        CellCase{"hexahedron27_yzx", CellType::Hexahedron27, AxisOrder::Yzx, {2, 3, 2}},
        CellCase{"hexahedron27_xyz", CellType::Hexahedron27, AxisOrder::Xyz, {3, 2, 2}}),
    [](const ::testing::TestParamInfo<CellCase>& param) { return std::string(param.param.name); });

// A side of tetrahedra is two faces a grid box, of two elements: Abaqus's surface names them by
// their element set, over more entries than a block holds, and its label; together they are
// exactly the side's faces, each under its face's label.
TEST(CellFiles, AbaqusSurfacesOfTetrahedraNameEverySideFaceByItsLabel) {
  const StructuredMesh<3> mesh(AxisOrder::Zxy,
                               {AxisLines::uniform(70, 0.0, 7.0), AxisLines::uniform(70, 0.0, 1.0),
                                AxisLines::uniform(1, 0.0, 0.5)},
                               CellType::Tetra);
  const StructuredSource<3> source(mesh);
  const std::string file = written(Format::Inp, source, false, 3);
  // Every element set by name, its entries in the file's order.
  std::map<std::string, std::vector<GlobalNumber>> sets;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> surfaces;
  std::istringstream lines(file);
  std::string line;
  std::vector<GlobalNumber>* set = nullptr;
  std::vector<std::pair<std::string, std::string>>* surface = nullptr;
  while (std::getline(lines, line)) {
    if (line.starts_with("*")) {
      set = nullptr;
      surface = nullptr;
      if (line.starts_with("*Elset, elset=") && !line.ends_with("generate")) {
        set = &sets[line.substr(std::string_view("*Elset, elset=").size())];
      } else if (line.starts_with("*Surface, type=ELEMENT, name=")) {
        surface = &surfaces[line.substr(std::string_view("*Surface, type=ELEMENT, name=").size())];
      }
      continue;
    }
    std::istringstream fields(line);
    std::string field;
    if (set != nullptr) {
      while (std::getline(fields, field, ',')) {
        set->push_back(std::stoll(field));
      }
    } else if (surface != nullptr) {
      const std::size_t comma = line.find(", ");
      surface->emplace_back(line.substr(0, comma), line.substr(comma + 2));
    }
  }
  for (const Side side : sidesOf(3)) {
    SCOPED_TRACE(std::string(sideName(side)));
    std::vector<SideFace> faces(static_cast<std::size_t>(mesh.sideFaceCount(side)));
    mesh.sideFaces(side, 0, faces);
    std::set<std::pair<GlobalNumber, std::string>> expected;
    for (const SideFace& face : faces) {
      expected.emplace(face.element, "S" + std::to_string(face.elementFace + 1));
    }
    std::set<std::pair<GlobalNumber, std::string>> found;
    std::size_t entries = 0;
    for (const auto& [elements, label] : surfaces.at(std::string(sideName(side)))) {
      const std::vector<GlobalNumber>& numbers = sets.at(elements);
      EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << elements;
      for (const GlobalNumber element : numbers) {
        found.emplace(element, label);
      }
      entries += numbers.size();
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(entries, faces.size());
  }
  // The back and front are 4900 boxes' faces: a side's set runs over more than one block.
  EXPECT_EQ(mesh.sideFaceCount(Side::Back), 2 * 4900);
}

// The limits count each type's own nodes, elements and faces: Gmsh 2.2's 32-bit tags hold a box
// of hexahedra that six tetrahedra a box, or 2n + 1 nodes an axis, do not; legacy VTK's cell
// list holds a cell's nodes and one more.
TEST(CellLimits, CountTheTypesNodesElementsAndFaces) {
  const std::array<NamedAxis, 3> box{{{800, "layers"}, {800, "rows"}, {800, "columns"}}};
  EXPECT_NO_THROW(requireWithinLimits(Format::Msh2, CellType::Hexahedron, box));
  EXPECT_THROW(requireWithinLimits(Format::Msh2, CellType::Tetra, box), std::length_error);
  EXPECT_THROW(requireWithinLimits(Format::Msh2, CellType::Hexahedron27, box), std::length_error);
  EXPECT_EQ(formatLimits(Format::Vtk, CellType::Hexahedron27).elements, 2147483647 / 28);
  EXPECT_EQ(formatLimits(Format::Vtk, CellType::Triangle).elements, 2147483647 / 4);
  EXPECT_EQ(formatLimits(Format::Vtk, CellType::Quad).elements,
            formatLimits(Format::Vtk, 2).elements);
  EXPECT_EQ(formatLimits(Format::Vtk, CellType::Hexahedron).elements,
            formatLimits(Format::Vtk, 3).elements);
  // Quadrilaterals of 25 001^2 nodes; quad9 of 50 001^2, past 2^31.
  const std::array<NamedAxis, 2> plane{{{25000, "rows"}, {25000, "columns"}}};
  EXPECT_NO_THROW(requireWithinLimits(Format::Msh2, CellType::Quad, plane));
  try {
    requireWithinLimits(Format::Msh2, CellType::Quad9, plane);
    ADD_FAILURE() << "taken";
  } catch (const std::length_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "msh2: a 25000 x 25000 mesh has 2500100001 nodes, more than 2147483647: Gmsh 2.2 "
              "readers take 32-bit tags");
  }
  EXPECT_THROW(requireWithinLimits(Format::Svg, CellType::Triangle, plane), std::invalid_argument);
  EXPECT_THROW(requireWithinLimits(Format::Inp, CellType::Quad9, plane), std::invalid_argument);
}

}  // namespace
}  // namespace rectmesh::io
