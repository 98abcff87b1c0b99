// A box of hexahedra held by a caller (MeshData<3>): written through the stored path it is the
// very file its StructuredBox gives, its faces are found under any numbering of its nodes, data
// that does not make a box of positive volume is refused before a byte is written, and a box
// without elements is an empty mesh.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/numerator.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

#include "element_rows.hpp"
#include "same_bytes.hpp"
#include "sample_boxes.hpp"
#include "stored_boxes.hpp"

namespace rectmesh::io {
namespace {

using testing::StoredBox;

struct FileKind {
  const char* name;
  Format format;
  bool binary;
};

void PrintTo(const FileKind& kind, std::ostream* out) { *out << kind.name; }

const std::vector<FileKind>& everyFileKind() {
  static const std::vector<FileKind> kinds{
      {"Vtu", Format::Vtu, false},   {"VtuBinary", Format::Vtu, true},
      {"Vtk", Format::Vtk, false},   {"VtkBinary", Format::Vtk, true},
      {"Msh", Format::Msh, false},   {"MshBinary", Format::Msh, true},
      {"Msh2", Format::Msh2, false}, {"Inp", Format::Inp, false},
      {"Svg", Format::Svg, false}};
  return kinds;
}

std::string describedFile(const StructuredBox& box, const FileKind& kind) {
  std::ostringstream out;
  StreamSink sink(out, formatName(kind.format));
  writeMesh(sink, kind.format, StructuredSource<3>(box), {.binary = kind.binary, .progress = {}});
  return std::move(out).str();
}

std::string storedFile(const MeshData<3>& data, const FileKind& kind, unsigned threads = 1) {
  std::ostringstream out;
  writeMesh(out, kind.format, data, {.binary = kind.binary, .progress = {}, .threads = threads});
  return std::move(out).str();
}

// Graded lines, whose positions have no short decimal form, on a box long in x and short in z,
// so that each axis order numbers it differently.
StructuredBox gradedBox(AxisOrder order) {
  return {order, AxisLines::graded(4, -1.0, 2.0, 1.3), AxisLines::graded(3, 0.1, 1.7, 0.7),
          AxisLines::graded(2, -0.5, 0.25, 1.1)};
}

struct Described {
  const char* name;
  std::function<StructuredBox()> make;
};

void PrintTo(const Described& described, std::ostream* out) { *out << described.name; }

std::vector<Described> describedBoxes() {
  std::vector<Described> boxes;
  for (const AxisOrder order : {AxisOrder::Xyz, AxisOrder::Xzy, AxisOrder::Yxz, AxisOrder::Yzx,
                                AxisOrder::Zxy, AxisOrder::Zyx}) {
    static const std::vector<std::string> names{"Xyz", "Xzy", "Yxz", "Yzx", "Zxy", "Zyx"};
    boxes.push_back({names.at(boxes.size()).c_str(), [order] { return gradedBox(order); }});
  }
  // More nodes and cells than a block of the writers holds, written on several threads.
  boxes.push_back({"BlocksZyx", [] { return testing::makeSampleBox("blocks-zyx"); }});
  return boxes;
}

class StoredBoxFile : public ::testing::TestWithParam<std::tuple<Described, FileKind>> {};

TEST_P(StoredBoxFile, IsTheDescribedBoxsFile) {
  const auto& [described, kind] = GetParam();
  const StructuredBox box = described.make();
  const StoredBox stored = testing::storedBox(box);
  const std::string expected = describedFile(box, kind);
  ASSERT_FALSE(expected.empty());
  EXPECT_TRUE(testing::sameBytes(storedFile(stored.data(), kind), expected));
  EXPECT_TRUE(testing::sameBytes(storedFile(stored.data(), kind, 3), expected));
}

INSTANTIATE_TEST_SUITE_P(EveryOrderAndFormat, StoredBoxFile,
                         ::testing::Combine(::testing::ValuesIn(describedBoxes()),
                                            ::testing::ValuesIn(everyFileKind())),
                         [](const ::testing::TestParamInfo<std::tuple<Described, FileKind>>& each) {
                           return std::string(std::get<0>(each.param).name) + "_" +
                                  std::get<1>(each.param).name;
                         });

// Under a caller's own numbering the faces are the box's faces renumbered: each face's nodes the
// box's under their new numbers, in increasing number; its quadrilaterals the box's with their
// corners renumbered, in the same order (increasing element number), of the same elements and
// element faces. Read in two blocks, so that offsets count.
TEST(MeshDataSourceOfABox, FindsTheFacesUnderAnyNumbering) {
  for (const std::string_view name : {"graded-zyx", "slab-yxz", "1x1x1"}) {
    SCOPED_TRACE(name);
    const StructuredBox box = testing::makeSampleBox(name);
    const std::vector<NodeNumber> numbers = testing::shuffledNumbers(box.nodeCount());
    const StoredBox stored = testing::renumberedBox(box, numbers);
    const MeshDataSource source(stored.data(), Format::Inp);
    const StructuredSource<3> described(box);
    const auto renumbered = [&numbers](GlobalNumber node) {
      return GlobalNumber{numbers.at(static_cast<std::size_t>(node) - 1)};
    };
    ASSERT_EQ(source.sideCount(), sidesOf(3).size());
    for (std::size_t side = 0; side < source.sideCount(); ++side) {
      SCOPED_TRACE(sideNameOf(side));
      std::vector<GlobalNumber> expected(static_cast<std::size_t>(described.sideNodeCount(side)));
      described.sideNodes(side, 0, expected);
      for (GlobalNumber& node : expected) {
        node = renumbered(node);
      }
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(source.sideNodeCount(side), static_cast<std::int64_t>(expected.size()));
      std::vector<GlobalNumber> nodes(expected.size());
      const std::size_t half = nodes.size() / 2;
      source.sideNodes(side, 0, std::span(nodes).first(half));
      source.sideNodes(side, static_cast<std::int64_t>(half), std::span(nodes).subspan(half));
      EXPECT_EQ(nodes, expected);

      std::vector<SideFace> faces(static_cast<std::size_t>(described.sideFaceCount(side)));
      described.sideFaces(side, 0, faces);
      for (SideFace& face : faces) {
        for (GlobalNumber& node : std::span(face.nodes).first(source.nodesPerFace())) {
          node = renumbered(node);
        }
      }
      ASSERT_EQ(source.sideFaceCount(side), static_cast<std::int64_t>(faces.size()));
      std::vector<SideFace> read(faces.size());
      const std::size_t halfFaces = read.size() / 2;
      source.sideFaces(side, 0, std::span(read).first(halfFaces));
      source.sideFaces(side, static_cast<std::int64_t>(halfFaces),
                       std::span(read).subspan(halfFaces));
      EXPECT_EQ(read, faces);
    }
  }
}

// The stored box's cells and positions reach the writers as they are held.
TEST(MeshDataSourceOfABox, GivesTheCellsAndPositionsAsHeld) {
  const StructuredBox box = testing::makeSampleBox("explicit-yzx");
  const StoredBox stored = testing::renumberedBox(box, testing::shuffledNumbers(box.nodeCount()));
  const MeshDataSource source(stored.data(), Format::Inp);
  EXPECT_EQ(source.cellType(), CellType::Hexahedron);
  EXPECT_EQ(std::tuple(source.layers(), source.rows(), source.columns(), source.nodeCount()),
            std::tuple(box.layers(), box.rows(), box.columns(), box.nodeCount()));
  std::vector<GlobalHexNodeArray> cells(stored.cells.size() - 1);
  rectmesh::test::elementRows(source, 2, cells);
  for (std::size_t k = 0; k < cells.size(); ++k) {
    EXPECT_TRUE(std::equal(cells[k].begin(), cells[k].end(), stored.cells[k + 1].nodes.begin()))
        << "element " << k + 2;
  }
  std::vector<Point3> positions(2);
  source.nodePositions(5, positions);
  for (std::size_t k = 0; k < positions.size(); ++k) {
    EXPECT_EQ(std::tuple(positions[k].x, positions[k].y, positions[k].z),
              std::tuple(stored.positions[k + 4].x, stored.positions[k + 4].y,
                         stored.positions[k + 4].z));
  }
}

// A way to write a stored box: writeMesh to a stream in each file kind, or the BlockSink form
// through the source.
struct Writer {
  const char* name;
  std::function<void(std::ostream&, const MeshData<3>&)> write;
};

void PrintTo(const Writer& writer, std::ostream* out) { *out << writer.name; }

std::vector<Writer> everyWriter() {
  std::vector<Writer> writers;
  for (const FileKind& kind : everyFileKind()) {
    writers.push_back({kind.name, [kind](std::ostream& out, const MeshData<3>& data) {
                         writeMesh(out, kind.format, data, {.binary = kind.binary, .progress = {}});
                       }});
  }
  writers.push_back({"SinkInp", [](std::ostream& out, const MeshData<3>& data) {
                       StreamSink sink(out, "inp");
                       writeMesh(sink, Format::Inp, MeshDataSource(data, Format::Inp));
                     }});
  return writers;
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Unit cells, 2 layers of 2 rows of 3 numbered x fastest: node (i, j, k) is 1 + i + 4 j + 12 k,
// 36 nodes; element (i, j, k) is 1 + i + 3 j + 6 k, 12 elements.
StoredBox unitBox() { return testing::storedBox(testing::makeSampleBox("2x2x3")); }

StoredBox spoiled(const std::function<void(StoredBox&)>& spoil) {
  StoredBox stored = unitBox();
  spoil(stored);
  return stored;
}

HexNodeArray& cornersOf(StoredBox& stored, std::size_t element) {
  return stored.cells.at(element - 1).nodes;
}

// Four sound cells of one row and layer around a square hole, the last closing the ring on the
// first: x along the ring counter-clockwise, y inwards, z up. Grid point (i, j, k) is node
// 1 + i + 5 j + 10 k; the points of i = 4 are the nodes of i = 0, and nodes 5, 10, 15 and 20 are
// left over, off to one side.
StoredBox ringOfCells() {
  StoredBox ring;
  ring.layers = 1;
  ring.rows = 1;
  ring.columns = 4;
  const std::array<std::array<double, 2>, 4> spokes{{{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}};
  ring.positions.assign(20, Point3{10.0, 10.0, 0.0});
  const auto node = [](std::int32_t i, std::int32_t j, std::int32_t k) {
    return 1 + i % 4 + 5 * j + 10 * k;
  };
  for (std::int32_t k = 0; k < 2; ++k) {
    for (std::int32_t j = 0; j < 2; ++j) {
      for (std::int32_t i = 0; i < 4; ++i) {
        const double radius = j == 0 ? 2.0 : 1.0;
        const auto& spoke = spokes.at(static_cast<std::size_t>(i));
        ring.positions.at(static_cast<std::size_t>(node(i, j, k) - 1)) =
            Point3{radius * spoke[0], radius * spoke[1], static_cast<double>(k)};
      }
    }
  }
  for (std::int32_t i = 0; i < 4; ++i) {
    ring.cells.push_back(
        HexCell{{node(i, 0, 0), node(i + 1, 0, 0), node(i + 1, 1, 0), node(i, 1, 0), node(i, 0, 1),
                 node(i + 1, 0, 1), node(i + 1, 1, 1), node(i, 1, 1)}});
  }
  return ring;
}

struct Broken {
  const char* name;
  std::function<StoredBox()> make;
  const char* message;
};

void PrintTo(const Broken& broken, std::ostream* out) { *out << broken.name; }

const std::vector<Broken>& brokenData() {
  static const std::vector<Broken> table{
      {"NegativeRows", [] { return spoiled([](StoredBox& s) { s.rows = -1; }); },
       "rows is -1: a size must not be negative"},
      {"NodesBeyondThirtyTwoBits",
       [] {
         return spoiled([](StoredBox& s) {
           s.layers = 2000;
           s.rows = 1000;
           s.columns = 1073;
         });
       },
       "a box of 2000 x 1000 x 1073 elements has more nodes than 32-bit node numbers hold "
       "(2147483647)"},
      // (2^31)^3 nodes: beyond 64 bits too.
      {"NodesBeyondSixtyFourBits",
       [] {
         return spoiled([](StoredBox& s) {
           s.layers = std::numeric_limits<std::int32_t>::max();
           s.rows = std::numeric_limits<std::int32_t>::max();
           s.columns = std::numeric_limits<std::int32_t>::max();
         });
       },
       "a box of 2147483647 x 2147483647 x 2147483647 elements has more nodes than 32-bit node "
       "numbers hold (2147483647)"},
      {"CellMissing", [] { return spoiled([](StoredBox& s) { s.cells.pop_back(); }); },
       "11 cells for a box of 2 x 2 x 3 elements"},
      {"SizesOfAnotherBox", [] { return spoiled([](StoredBox& s) { s.layers = 1; }); },
       "12 cells for a box of 1 x 2 x 3 elements"},
      {"PositionMissing", [] { return spoiled([](StoredBox& s) { s.positions.pop_back(); }); },
       "35 positions for a box of 36 nodes"},
      {"CellsOfAnEmptyBox", [] { return spoiled([](StoredBox& s) { s.columns = 0; }); },
       "12 cells for a box of 2 x 2 x 0 elements"},
      {"NodeZero", [] { return spoiled([](StoredBox& s) { cornersOf(s, 1)[0] = 0; }); },
       "element 1 corner 0: node 0 is outside 1 .. 36"},
      {"NodePastTheLast", [] { return spoiled([](StoredBox& s) { cornersOf(s, 12)[6] = 37; }); },
       "element 12 corner 6: node 37 is outside 1 .. 36"},
      {"NodeNegative", [] { return spoiled([](StoredBox& s) { cornersOf(s, 5)[3] = -7; }); },
       "element 5 corner 3: node -7 is outside 1 .. 36"},
      // Element 2 is 2 3 7 6 14 15 19 18: its last corner made its first.
      {"NodeTwiceInOneCell", [] { return spoiled([](StoredBox& s) { cornersOf(s, 2)[7] = 2; }); },
       "element 2 corners 0 and 7: node 2 appears twice in the element"},
      // Element 12 is 19 20 24 23 31 32 36 35: a pair away from corner 0, beside the last node.
      {"NodeTwiceAmongTheTopCorners",
       [] { return spoiled([](StoredBox& s) { cornersOf(s, 12)[5] = 31; }); },
       "element 12 corners 4 and 5: node 31 appears twice in the element"},
      // 16 × 17 × 18 cells and 17 × 18 × 19 nodes: more of either than the check takes at once.
      {"LastCellOfALargeBox",
       [] {
         StoredBox stored = testing::storedBox(testing::makeSampleBox("blocks-xyz"));
         stored.cells.back().nodes[5] = 0;
         return stored;
       },
       "element 4896 corner 5: node 0 is outside 1 .. 5814"},
      {"PositionNaN", [] { return spoiled([](StoredBox& s) { s.positions.at(4).y = nan; }); },
       "node 5 is at y = nan: a position must be finite"},
      {"PositionInfinite",
       [] { return spoiled([](StoredBox& s) { s.positions.back().z = -inf; }); },
       "node 36 is at z = -inf: a position must be finite"},
      // Element 7, the first of the upper layer, with its top and bottom swapped: a mirror image.
      {"InvertedCell",
       [] {
         return spoiled([](StoredBox& s) {
           HexNodeArray& corners = cornersOf(s, 7);
           std::rotate(corners.begin(), corners.begin() + 4, corners.end());
         });
       },
       "element 7 is inverted, flat or folded: its Jacobian at corner 0 is -1, not positive"},
      // The top nodes moved down onto the middle layer: the upper layer's cells have no height.
      {"FlatCells",
       [] {
         return spoiled([](StoredBox& s) {
           for (std::size_t k = 24; k < 36; ++k) {
             s.positions.at(k).z = 1.0;
           }
         });
       },
       "element 7 is inverted, flat or folded: its Jacobian at corner 0 is 0, not positive"},
      // Sound cells out of element order: the faces taken from the order would lie inside.
      {"CellsSwapped",
       [] { return spoiled([](StoredBox& s) { std::swap(s.cells.at(0), s.cells.at(1)); }); },
       "element 2 corner 0: node 1 is not node 3, which element 1's corner 1 has at that grid "
       "point: cells must be in element order, x fastest, then y, then z, each sharing its corners "
       "with "
       "its neighbours"},
      {"LayersSwapped",
       [] {
         return spoiled([](StoredBox& s) {
           std::swap_ranges(s.cells.begin(), s.cells.begin() + 6, s.cells.begin() + 6);
         });
       },
       "element 7 corner 0: node 1 is not node 25, which element 1's corner 4 has at that grid "
       "point: cells must be in element order, x fastest, then y, then z, each sharing its corners "
       "with "
       "its neighbours"},
      {"BoxClosedOnItself", ringOfCells,
       "element 4 corner 1: node 1 is at another grid point too, element 1's corner 0: "
       "cells must be in element order, x fastest, then y, then z, each sharing its corners with "
       "its neighbours"},
      // Element 5's corners turned a quarter about z: a sound cell, its faces on other sides.
      {"CellTurned",
       [] {
         return spoiled([](StoredBox& s) {
           HexNodeArray& corners = cornersOf(s, 5);
           std::rotate(corners.begin(), corners.begin() + 1, corners.begin() + 4);
           std::rotate(corners.begin() + 4, corners.begin() + 5, corners.end());
         });
       },
       "element 5 corner 0: node 7 is not node 6, which element 1's corner 2 has at that grid "
       "point: cells must be in element order, x fastest, then y, then z, each sharing its corners "
       "with "
       "its neighbours"},
      // Element 1's bottom as a bow tie, corners 3 and 4 (from 1) swapped: its volume is not
      // negative, but the cell folds through itself at its third corner.
      {"FoldedCell",
       [] {
         return spoiled([](StoredBox& s) { std::swap(cornersOf(s, 1)[2], cornersOf(s, 1)[3]); });
       },
       "element 1 is inverted, flat or folded: its Jacobian at corner 2 is -1, not positive"},
  };
  return table;
}

class RefusedBoxMeshData : public ::testing::TestWithParam<std::tuple<Broken, Writer>> {};

TEST_P(RefusedBoxMeshData, BeforeAByteIsWritten) {
  const auto& [broken, writer] = GetParam();
  const StoredBox stored = broken.make();
  std::ostringstream out;
  try {
    writer.write(out, stored.data());
    ADD_FAILURE() << "no exception; wrote " << out.str().size() << " bytes";
  } catch (const std::invalid_argument& error) {
    EXPECT_EQ(std::string(error.what()), std::string("box mesh data: ") + broken.message);
  }
  EXPECT_EQ(out.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedBoxMeshData,
                         ::testing::Combine(::testing::ValuesIn(brokenData()),
                                            ::testing::ValuesIn(everyWriter())),
                         [](const ::testing::TestParamInfo<std::tuple<Broken, Writer>>& each) {
                           return std::string(std::get<0>(each.param).name) + "_" +
                                  std::get<1>(each.param).name;
                         });

// A box's faces come from its cells: sets given beside them are refused, not silently dropped.
TEST(CheckMeshDataOfABox, RefusesBoundarySets) {
  const StoredBox stored = testing::storedBox(testing::makeSampleBox("1x1x1"));
  const BoundarySets sets;
  MeshData<3> data = stored.data();
  data.boundary = &sets;
  for (const Writer& writer : everyWriter()) {
    SCOPED_TRACE(writer.name);
    std::ostringstream out;
    try {
      writer.write(out, data);
      ADD_FAILURE() << "no exception; wrote " << out.str().size() << " bytes";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()),
                "box mesh data: a box's faces are taken from its cells: the boundary sets must be "
                "null");
    }
    EXPECT_EQ(out.str(), "");
  }
}

// Every sound numbering passes, whatever the order of the nodes: the check follows the cells.
TEST(CheckMeshDataOfABox, TakesEveryOrderAndAnyNumbering) {
  for (const std::string_view name : testing::sampleBoxNames()) {
    const StructuredBox box = testing::makeSampleBox(name);
    EXPECT_NO_THROW(checkMeshData(testing::storedBox(box).data(), Format::Msh)) << name;
    const StoredBox renumbered =
        testing::renumberedBox(box, testing::shuffledNumbers(box.nodeCount()));
    EXPECT_NO_THROW(checkMeshData(renumbered.data(), Format::Msh)) << name << " renumbered";
  }
}

// A box without layers, rows or columns is an empty mesh, as a rectangle without elements is:
// each file is the empty rectangle's, but for the title naming the box's sizes and the
// picture's three faces.
std::string emptyRectangleFile(const FileKind& kind) {
  ElementMesh<QuadCell> mesh(0, 0, makeRule(AxisOrder::Rows, 0, 0));
  mesh.generate();
  const BoundarySets boundary = boundarySets(mesh);
  std::ostringstream out;
  writeMesh(out, kind.format, meshData(mesh, {}, &boundary),
            {.binary = kind.binary, .progress = {}});
  return std::move(out).str();
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  if (const std::size_t at = text.find(from); at != std::string::npos) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class EmptyStoredBox : public ::testing::TestWithParam<FileKind> {};

TEST_P(EmptyStoredBox, IsAnEmptyMesh) {
  const FileKind& kind = GetParam();
  const std::string faces =
      "<g class=\"top\" fill=\"#f7f9fd\" stroke=\"#24292f\" stroke-width=\"1\">\n"
      "</g>\n"
      "<g class=\"right\" fill=\"#d5e0f2\" stroke=\"#24292f\" stroke-width=\"1\">\n"
      "</g>\n"
      "<g class=\"front\" fill=\"#eef3fb\" stroke=\"#24292f\" stroke-width=\"1\">\n"
      "</g>\n";
  for (const auto& [layers, rows, columns] :
       {std::tuple{0, 2, 3}, std::tuple{1, 0, 4}, std::tuple{2, 3, 0}, std::tuple{0, 0, 0}}) {
    const std::string size =
        std::to_string(layers) + " x " + std::to_string(rows) + " x " + std::to_string(columns);
    SCOPED_TRACE(size);
    std::string expected =
        replaced(emptyRectangleFile(kind), "0 x 0 quadrilaterals", size + " hexahedra");
    expected = replaced(
        expected,
        "<g class=\"elements\" fill=\"#eef3fb\" stroke=\"#24292f\" stroke-width=\"1\">\n</g>\n",
        faces);
    EXPECT_EQ(storedFile({.shape = {columns, rows, layers}, .cells = {}, .positions = {}}, kind),
              expected);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, EmptyStoredBox, ::testing::ValuesIn(everyFileKind()),
                         [](const ::testing::TestParamInfo<FileKind>& each) {
                           return std::string(each.param.name);
                         });

}  // namespace
}  // namespace rectmesh::io
