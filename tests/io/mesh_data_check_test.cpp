// Every writer, alone and through writeMesh, refuses mesh data that does not fit together before
// it writes a byte: connectivity naming nodes the data has no place for, boundary sets of another
// mesh, positions no reader can take. A writer handed such data would otherwise read outside its
// arrays (the SVG and Gmsh writers) or write a file naming nodes that do not exist.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <rectmesh/elements/point.hpp>
#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/io/formats/abaqus_writer.hpp>
#include <rectmesh/io/formats/gmsh2_writer.hpp>
#include <rectmesh/io/formats/gmsh_writer.hpp>
#include <rectmesh/io/formats/legacy_vtk_writer.hpp>
#include <rectmesh/io/formats/svg_writer.hpp>
#include <rectmesh/io/formats/vtu_writer.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/grid_geometry.hpp>
#include <rectmesh/mesh/node_positions.hpp>
#include <rectmesh/mesh/numerator.hpp>

namespace rectmesh::io {
namespace {

using Mesh = ElementMesh<QuadCell>;

// A way to write a file: one format's writer called alone, or writeMesh.
struct Writer {
  const char* name;
  Format format;
  std::function<void(std::ostream&, const MeshData<2>&)> write;
};

void PrintTo(const Writer& writer, std::ostream* out) { *out << writer.name; }

const WriteOptions binary{.binary = true, .progress = {}};

std::vector<Writer> everyWriter() {
  const auto through = [](Format format) {
    return [format](std::ostream& out, const MeshData<2>& d) { writeMesh(out, format, d); };
  };
  // A format's own writer over the stored mesh's source, which checks it as it is made.
  using SinkWriter = void (*)(BlockSink&, const MeshSource&, const WriteOptions&, FilePart);
  const auto alone = [](SinkWriter writer, Format format, const WriteOptions& options = {}) {
    return [writer, format, options](std::ostream& out, const MeshData<2>& d) {
      const MeshDataSource source(d, format);
      StreamSink sink(out, formatName(format));
      writer(sink, source, options, {});
    };
  };
  return {
      {"writeVtu", Format::Vtu, alone(writeVtu, Format::Vtu)},
      {"writeVtuBinary", Format::Vtu, alone(writeVtu, Format::Vtu, binary)},
      {"writeLegacyVtk", Format::Vtk, alone(writeLegacyVtk, Format::Vtk)},
      {"writeGmsh", Format::Msh, alone(writeGmsh, Format::Msh)},
      {"writeGmsh2", Format::Msh2, alone(writeGmsh2, Format::Msh2)},
      {"writeAbaqus", Format::Inp, alone(writeAbaqus, Format::Inp)},
      {"writeSvg", Format::Svg, alone(writeSvg, Format::Svg)},
      {"writeMeshVtu", Format::Vtu, through(Format::Vtu)},
      {"writeMeshVtuBinary", Format::Vtu,
       [](std::ostream& out, const MeshData<2>& d) { writeMesh(out, Format::Vtu, d, binary); }},
      {"writeMeshVtk", Format::Vtk, through(Format::Vtk)},
      {"writeMeshMsh", Format::Msh, through(Format::Msh)},
      {"writeMeshMsh2", Format::Msh2, through(Format::Msh2)},
      {"writeMeshInp", Format::Inp, through(Format::Inp)},
      {"writeMeshSvg", Format::Svg, through(Format::Svg)},
  };
}

// Everything a MeshData refers to, owned together.
struct Owned {
  Mesh mesh;
  std::vector<Point> positions;
  std::optional<BoundarySets> boundary;
  // The shape the data claims, when not the mesh's.
  std::optional<std::array<std::int32_t, 2>> shape;

  [[nodiscard]] MeshData<2> data() const {
    MeshData<2> data = meshData(mesh, positions, boundary ? &*boundary : nullptr);
    data.shape = shape.value_or(data.shape);
    return data;
  }
};

// The row rule counting from 2: its last node is one past the mesh's.
class RowsFromTwo final : public Numerator {
 public:
  explicit RowsFromTwo(std::int32_t columns) : rows(columns) {}
  void numberNodes(std::int32_t elementNumber, NodesOut out) const override {
    rows.numberNodes(elementNumber, out);
    for (NodeNumber& node : out) {
      ++node;
    }
  }

 private:
  ConcreteNumerator rows;
};

Mesh numbered(std::int32_t rows, std::int32_t columns, std::unique_ptr<Numerator> rule) {
  Mesh mesh(rows, columns, std::move(rule));
  mesh.generate();
  return mesh;
}

std::vector<Point> positionsOf(const Mesh& mesh) {
  return nodePositions(mesh, GridGeometry::uniform(mesh.rows(), mesh.columns(),
                                                   Box{.x0 = 0, .y0 = 0, .x1 = 2, .y1 = 3}));
}

// A mesh under the row rule, whole, with its positions and sides: by default 3 rows of 2
// elements, 12 nodes.
Owned whole(std::int32_t rows = 3, std::int32_t columns = 2) {
  Mesh mesh = numbered(rows, columns, std::make_unique<ConcreteNumerator>(columns));
  std::vector<Point> positions = positionsOf(mesh);
  BoundarySets boundary = boundarySets(mesh);
  return {std::move(mesh), std::move(positions), std::move(boundary), std::nullopt};
}

// The whole mesh's positions and sides with another connectivity of the same dimensions.
Owned withMesh(Mesh mesh) {
  Owned owned = whole();
  owned.mesh = std::move(mesh);
  return owned;
}

Owned withSides(BoundarySets boundary) {
  Owned owned = whole();
  owned.boundary = std::move(boundary);
  return owned;
}

Owned spoiled(const std::function<void(Owned&)>& spoil) {
  Owned owned = whole();
  spoil(owned);
  return owned;
}

// 70 × 70 elements and 71 × 71 nodes: more of each than the check takes in one block.
Owned spoiledLarge(const std::function<void(Owned&)>& spoil) {
  Owned owned = whole(70, 70);
  spoil(owned);
  return owned;
}

// The sides as the elements' places give them, whatever the elements hold: counter-clockwise,
// the bottom edges of the lowest row's places left to right, the right edges of the last
// column's upwards, the top edges of the highest row's right to left, the left edges of the
// first column's downwards; each side's nodes its edges' starts and its last edge's end.
BoundarySets sidesByPlace(const Mesh& mesh) {
  const std::int32_t rows = mesh.rows();
  const std::int32_t columns = mesh.columns();
  struct Walk {
    std::int32_t first;
    std::int32_t step;
    std::int32_t edges;
    std::size_t from;
    std::size_t to;
  };
  const std::array<Walk, 4> walks{{{0, 1, columns, 0, 1},
                                   {columns - 1, columns, rows, 1, 2},
                                   {rows * columns - 1, -1, columns, 2, 3},
                                   {(rows - 1) * columns, -columns, rows, 3, 0}}};
  BoundarySets sets;
  for (std::size_t side = 0; side < walks.size(); ++side) {
    const Walk& walk = walks.at(side);
    BoundarySide& set = sets.sides.at(side);
    for (std::int32_t k = 0; k < walk.edges; ++k) {
      const auto& nodes = mesh.at(walk.first + k * walk.step).nodes;
      set.edges.push_back({nodes.at(walk.from), nodes.at(walk.to)});
      set.nodes.push_back(nodes.at(walk.from));
    }
    set.nodes.push_back(set.edges.back().second);
  }
  return sets;
}

BoundarySide& sideOf(Owned& owned, Side side) {
  return owned.boundary->sides.at(static_cast<std::size_t>(side));
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Data that does not fit together, and what the refusal must say ("{format}" stands for the
// format's name).
struct Broken {
  const char* name;
  std::function<Owned()> make;
  const char* message;
  // Null sides are refused only where the file holds them.
  bool onlyFormatsWithSides = false;
};

void PrintTo(const Broken& broken, std::ostream* out) { *out << broken.name; }

const std::vector<Broken>& brokenData() {
  static const std::vector<Broken> table{
      // Elements along x and y, as the data gives them: 2 columns of 3 rows.
      {"NegativeColumns",
       [] { return spoiled([](Owned& o) {
              o.shape = std::array<std::int32_t, 2>{-1, 3};
            }); },
       "mesh data: columns is -1: a size must not be negative"},
      {"CellsOfAnotherShape",
       [] { return spoiled([](Owned& o) {
              o.shape = std::array<std::int32_t, 2>{3, 3};
            }); },
       "mesh data: 6 cells for a mesh of 3 x 3 elements"},
      {"NeverGenerated", [] { return withMesh(Mesh(3, 2)); },
       "element 1 corner 0: node 0 is outside 1 .. 12"},
      // A row rule for rows of 5 on rows of 2: element 6 reaches node 14.
      {"RuleOfAnotherRowLength",
       [] { return withMesh(numbered(3, 2, std::make_unique<ConcreteNumerator>(5))); },
       "element 6 corner 2: node 14 is outside 1 .. 12"},
      {"RuleNumberingFromTwo",
       [] { return withMesh(numbered(3, 2, std::make_unique<RowsFromTwo>(2))); },
       "element 6 corner 2: node 13 is outside 1 .. 12"},
      {"NodeNumberNegative", [] { return spoiled([](Owned& o) { o.mesh.at(2).nodes[1] = -7; }); },
       "element 3 corner 1: node -7 is outside 1 .. 12"},
      // Element 4 is 5, 6, 9, 8: its upper left corner made its lower left.
      {"NodeTwiceInOneElement", [] { return spoiled([](Owned& o) { o.mesh.at(3).nodes[3] = 5; }); },
       "element 4 corners 0 and 3: node 5 appears twice in the element"},
      {"NullSides", [] { return spoiled([](Owned& o) { o.boundary.reset(); }); },
       "{format} files hold the mesh's sides", true},
      {"SidesOfALargerMesh",
       [] {
         return withSides(boundarySets(numbered(4, 3, std::make_unique<ConcreteNumerator>(3))));
       },
       "the bottom side holds 4 nodes and 3 edges, but the mesh's has 3 nodes and 2 edges"},
      {"SidesOfAMeshWithoutElements", [] { return withSides(BoundarySets{}); },
       "the bottom side holds 0 nodes and 0 edges, but the mesh's has 3 nodes and 2 edges"},
      // The same dimensions numbered up the columns: node 5 is the bottom's middle there.
      {"SidesOfTheSameSizeUnderAnotherRule",
       [] {
         return withSides(boundarySets(numbered(3, 2, std::make_unique<ColumnNumerator>(3, 2))));
       },
       "the bottom side's edge 1 (1, 5) is not the bottom edge of element 1 (1, 2)"},
      {"SideNamesANodeOutside",
       [] { return spoiled([](Owned& o) { sideOf(o, Side::Top).nodes.at(1) = 99; }); },
       "the top side names node 99, outside 1 .. 12"},
      {"SideEdgeNamesANodeOutside",
       [] { return spoiled([](Owned& o) { sideOf(o, Side::Right).edges.at(2).second = 0; }); },
       "the right side names node 0, outside 1 .. 12"},
      // 1 to 5 cuts across element 1 from its lower left to its upper right.
      {"SideEdgeAcrossAnElement",
       [] { return spoiled([](Owned& o) {
              sideOf(o, Side::Bottom).edges.at(0) = Edge{1, 5};
            }); },
       "the bottom side's edge 1 (1, 5) is not the bottom edge of element 1 (1, 2)"},
      // The left side runs down; listed upwards, its first edge is element 5's edge the wrong
      // way round.
      {"SideEdgeBackwards",
       [] {
         return spoiled([](Owned& o) {
           Edge& edge = sideOf(o, Side::Left).edges.at(0);
           std::swap(edge.first, edge.second);
         });
       },
       "the left side's edge 1 (7, 10) is not the left edge of element 5 (10, 7)"},
      {"SideNodeNotOnItsEdges",
       [] { return spoiled([](Owned& o) { sideOf(o, Side::Right).nodes.at(1) = 5; }); },
       "the right side's node 2 is node 5, not node 6 as in element 4"},
      // The bottom side ends at node 3, element 2's lower right corner.
      {"SideLastNodeElsewhere",
       [] { return spoiled([](Owned& o) { sideOf(o, Side::Bottom).nodes.back() = 6; }); },
       "the bottom side's node 3 is node 6, not node 3 as in element 2"},
      {"SideMissingAnEdge",
       [] { return spoiled([](Owned& o) { sideOf(o, Side::Left).edges.pop_back(); }); },
       "the left side holds 4 nodes and 2 edges, but the mesh's has 4 nodes and 3 edges"},
      // The corner element and the middle one of 3 x 3 swapped, with the sides their places give:
      // the bottom and left sides would run through the middle of the mesh.
      {"ElementsSwappedWithTheirSides",
       [] {
         Owned owned = whole(3, 3);
         std::swap(owned.mesh.at(0).nodes, owned.mesh.at(4).nodes);
         owned.boundary = sidesByPlace(owned.mesh);
         return owned;
       },
       "element 2 corner 0: node 2 is not node 7, which element 1's corner 1 has at that grid "
       "point: elements must be in element order, along a row first, each sharing its corners with "
       "its neighbours"},
      // Element 4's corners turned a quarter: its sides on other sides.
      {"ElementTurned",
       [] {
         return spoiled([](Owned& o) {
           std::rotate(o.mesh.at(3).nodes.begin(), o.mesh.at(3).nodes.begin() + 1,
                       o.mesh.at(3).nodes.end());
         });
       },
       "element 4 corner 0: node 6 is not node 5, which element 1's corner 2 has at that grid "
       "point: elements must be in element order, along a row first, each sharing its corners with "
       "its neighbours"},
      // One row of 2 elements, nodes 1 .. 3 below 4 .. 6: element 2 folded back onto element 1's
      // left edge, its right corners at nodes 1 and 4.
      {"ElementFoldedOntoAnother",
       [] {
         Owned owned = whole(1, 2);
         owned.mesh.at(1).nodes = {2, 1, 4, 5};
         return owned;
       },
       "element 2 corner 1: node 1 is at another grid point too, element 1's corner 0: "
       "elements must be in element order, along a row first, each sharing its corners with "
       "its neighbours"},
      {"LastElementOfALargeMesh",
       [] { return spoiledLarge([](Owned& o) { o.mesh.at(4899).nodes[2] = 5042; }); },
       "element 4900 corner 2: node 5042 is outside 1 .. 5041"},
      {"LastPositionOfALargeMesh",
       [] { return spoiledLarge([](Owned& o) { o.positions.at(5040).x = inf; }); },
       "node 5041 is at x = inf"},
      {"PositionNaN", [] { return spoiled([](Owned& o) { o.positions.at(4).x = nan; }); },
       "node 5 is at x = nan"},
      {"PositionInfinite", [] { return spoiled([](Owned& o) { o.positions.at(11).y = -inf; }); },
       "node 12 is at y = -inf"},
  };
  return table;
}

std::string expectedMessage(const Broken& broken, Format format) {
  std::string text = broken.message;
  const std::string placeholder = "{format}";
  if (const std::size_t at = text.find(placeholder); at != std::string::npos) {
    text.replace(at, placeholder.size(), formatName(format));
  }
  return text;
}

class RefusedMeshData : public ::testing::TestWithParam<std::tuple<Broken, Writer>> {};

TEST_P(RefusedMeshData, BeforeAByteIsWritten) {
  const auto& [broken, writer] = GetParam();
  const Owned owned = broken.make();
  std::ostringstream out;
  if (broken.onlyFormatsWithSides && !holdsSides(writer.format)) {
    EXPECT_NO_THROW(writer.write(out, owned.data()));
    EXPECT_FALSE(out.str().empty());
    return;
  }
  try {
    writer.write(out, owned.data());
    ADD_FAILURE() << "no exception; wrote " << out.str().size() << " bytes";
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find(expectedMessage(broken, writer.format)),
              std::string::npos)
        << error.what();
  }
  EXPECT_EQ(out.str(), "");
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedMeshData,
                         ::testing::Combine(::testing::ValuesIn(brokenData()),
                                            ::testing::ValuesIn(everyWriter())),
                         [](const ::testing::TestParamInfo<std::tuple<Broken, Writer>>& each) {
                           return std::string(std::get<0>(each.param).name) + "_" +
                                  std::get<1>(each.param).name;
                         });

// Formats without sides take data without them and write exactly what they write with them.
class WithoutSides : public ::testing::TestWithParam<Writer> {};

TEST_P(WithoutSides, WriteWhatTheyWriteWithSides) {
  const Writer& writer = GetParam();
  const Owned owned = whole();
  std::ostringstream withSides;
  writer.write(withSides, owned.data());
  ASSERT_FALSE(withSides.str().empty());
  MeshData<2> without = owned.data();
  without.boundary = nullptr;
  std::ostringstream out;
  writer.write(out, without);
  EXPECT_EQ(out.str(), withSides.str());
}

std::vector<Writer> writersWithoutSides() {
  std::vector<Writer> writers;
  for (const Writer& writer : everyWriter()) {
    if (!holdsSides(writer.format)) {
      writers.push_back(writer);
    }
  }
  return writers;
}

INSTANTIATE_TEST_SUITE_P(Table, WithoutSides, ::testing::ValuesIn(writersWithoutSides()),
                         [](const ::testing::TestParamInfo<Writer>& each) {
                           return std::string(each.param.name);
                         });

TEST(HoldsSides, OnlyTheFormatsThatWriteThem) {
  EXPECT_TRUE(holdsSides(Format::Msh));
  EXPECT_TRUE(holdsSides(Format::Msh2));
  EXPECT_TRUE(holdsSides(Format::Inp));
  EXPECT_FALSE(holdsSides(Format::Vtu));
  EXPECT_FALSE(holdsSides(Format::Vtk));
  EXPECT_FALSE(holdsSides(Format::Svg));
}

// The check follows the connectivity, not the row rule: sides of any sound numbering pass.
TEST(CheckMeshData, AcceptsTheSidesOfEveryRuleAndShape) {
  for (const auto& [rows, columns] :
       std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 1}, {3, 2}, {1, 5}, {4, 1}}) {
    for (const bool byColumns : {false, true}) {
      std::unique_ptr<Numerator> rule;
      if (byColumns) {
        rule = std::make_unique<ColumnNumerator>(rows, columns);
      } else {
        rule = std::make_unique<ConcreteNumerator>(columns);
      }
      const Mesh mesh = numbered(rows, columns, std::move(rule));
      const std::vector<Point> positions = positionsOf(mesh);
      const BoundarySets boundary = boundarySets(mesh);
      for (const Format format :
           {Format::Vtu, Format::Vtk, Format::Msh, Format::Msh2, Format::Inp, Format::Svg}) {
        EXPECT_NO_THROW(checkMeshData(meshData(mesh, positions, &boundary), format))
            << rows << " x " << columns << (byColumns ? " by columns" : " by rows");
      }
    }
  }
}

}  // namespace
}  // namespace rectmesh::io
