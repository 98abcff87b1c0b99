/*
 * Checks the plane structured mesh, which answers for blocks of elements, nodes and sides on
 * request, against the same mesh materialized as an ElementMesh and against the numbering rule
 * itself. Parameterized suites run over tables of shapes and geometries: a test builds a grid from
 * its parameter, derives the expected values by the other route, then asks the grid for blocks of
 * several lengths and compares them exactly. The remaining tests cover refusals, of wrong orders,
 * cells and sides, of counts too large and of blocks out of range, and compare the exception's
 * type and text. Some of these run on the box as well as on the plane.
 */
#include <rectmesh/mesh/structured_mesh.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/node_positions.hpp>
#include <rectmesh/mesh/numerator.hpp>

#include "element_rows.hpp"

namespace rectmesh::test {
namespace {

// The order of arguments turns round here: the mesh takes the x lines first, and their cell count
// is the number of columns. Spacing is 1 on both axes, so line k lies at k.
StructuredGrid unitGrid(std::int64_t rows, std::int64_t columns, AxisOrder rule) {
  return {rule, AxisLines::uniform(columns, 0.0, static_cast<double>(columns)),
          AxisLines::uniform(rows, 0.0, static_cast<double>(rows))};
}

struct Shape {
  std::int64_t rows;
  std::int64_t columns;
  AxisOrder rule;
};

void PrintTo(const Shape& shape, std::ostream* out) {
  *out << shape.rows << " x " << shape.columns << " " << axisOrderName(shape.rule);
}

// Ten shapes under both plane orders, 20 parameters. Single rows and columns, and pairs such as 7
// by 9 and 9 by 7, tell rows from columns where a square shape would hide a swap.
std::vector<Shape> shapes() {
  std::vector<Shape> all;
  for (const AxisOrder rule : {AxisOrder::Rows, AxisOrder::Columns}) {
    for (const auto& [rows, columns] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {1, 1}, {1, 5}, {5, 1}, {2, 3}, {3, 2}, {4, 7}, {7, 9}, {9, 7}, {13, 1}, {1, 13}}) {
      all.push_back({rows, columns, rule});
    }
  }
  return all;
}

class GridShape : public ::testing::TestWithParam<Shape> {
 protected:
  // Returns a new grid by value on each call. A test that needs the grid and its materialized mesh
  // therefore builds two grids, equal because both come from the same parameter.
  [[nodiscard]] static StructuredGrid grid() {
    return unitGrid(GetParam().rows, GetParam().columns, GetParam().rule);
  }
  [[nodiscard]] static ElementMesh<QuadCell> materialized() { return grid().mesh<QuadCell>(); }
};

// What the rule's Numerator gives element number (1-based), one by one.
GlobalNodeArray numeratorNodes(const Shape& shape, std::int64_t element) {
  // The numerator works in 32 bits while the grid's counts have 64, so the shape is narrowed. That
  // loses nothing for the table's sides of at most 13; a much larger shape added there would need
  // thought.
  const auto rule = makeRule(shape.rule, static_cast<std::int32_t>(shape.rows),
                             static_cast<std::int32_t>(shape.columns));
  NodeArray nodes{};
  rule->numberNodes(static_cast<std::int32_t>(element), nodes);
  return {nodes[0], nodes[1], nodes[2], nodes[3]};
}

// Every block of every length from every first element, rows crossed or not.
TEST_P(GridShape, ElementNodesInAnyBlockAreTheNumerators) {
  const StructuredGrid structured = grid();
  const std::int64_t elements = structured.elementCount();
  // The expected rows are collected up front, at index element - 1, so that the shared helper can
  // compare a block from any first element with a slice of them.
  std::vector<GlobalNodeArray> expected;
  for (std::int64_t element = 1; element <= elements; ++element) {
    expected.push_back(numeratorNodes(GetParam(), element));
  }
  rectmesh::test::expectEveryElementBlock(structured, expected);
}

TEST_P(GridShape, MaterializesTheRulesMesh) {
  const StructuredGrid structured = grid();
  const ElementMesh<QuadCell> mesh = materialized();
  ASSERT_EQ(mesh.rows(), structured.rows());
  ASSERT_EQ(mesh.columns(), structured.columns());
  ASSERT_EQ(mesh.nodeCount(), structured.nodeCount());
  // The materialized mesh is indexed from 0 and the rule numbers elements from 1, so index + 1
  // goes to the rule and into the message.
  for (std::int32_t index = 0; index < mesh.elementCount(); ++index) {
    const NodeArray& nodes = mesh.at(index).nodes;
    EXPECT_EQ((GlobalNodeArray{nodes[0], nodes[1], nodes[2], nodes[3]}),
              numeratorNodes(GetParam(), index + 1))
        << "element " << index + 1;
  }
}

TEST_P(GridShape, SidesInBlocksAreTheBoundarySets) {
  const StructuredGrid structured = grid();
  const ElementMesh<QuadCell> mesh = materialized();
  // The boundary sets are taken from the materialized mesh, so they don't pass through the side
  // methods under test.
  const BoundarySets sets = boundarySets(mesh);
  for (const Side side : sidesOf(2)) {
    const BoundarySide& expected = sets[side];
    ASSERT_EQ(structured.sideNodeCount(side), static_cast<std::int64_t>(expected.nodes.size()));
    ASSERT_EQ(structured.sideFaceCount(side), static_cast<std::int64_t>(expected.edges.size()));
    // The last block of a side is cut to what is left, because a request past the end would be
    // refused. A side of 14 nodes is read in fives as 5, 5 and 4.
    for (const std::size_t blockLength : {std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
      for (std::size_t offset = 0; offset < expected.nodes.size(); offset += blockLength) {
        std::vector<GlobalNumber> nodes(std::min(blockLength, expected.nodes.size() - offset));
        structured.sideNodes(side, static_cast<std::int64_t>(offset), nodes);
        for (std::size_t k = 0; k < nodes.size(); ++k) {
          EXPECT_EQ(nodes[k], expected.nodes[offset + k])
              << sideName(side) << " node " << offset + k;
        }
      }
      // Edges have a loop of their own because a side has one fewer of them than nodes: 13 edges
      // in fives are 5, 5 and 3.
      for (std::size_t offset = 0; offset < expected.edges.size(); offset += blockLength) {
        std::vector<SideFace> edges(std::min(blockLength, expected.edges.size() - offset));
        structured.sideFaces(side, static_cast<std::int64_t>(offset), edges);
        for (std::size_t k = 0; k < edges.size(); ++k) {
          // Both ends are compared in order, so an edge with the right nodes but running the wrong
          // way fails.
          const Edge& edge = expected.edges[offset + k];
          EXPECT_EQ(edges[k].nodes[0], edge.first) << sideName(side) << " edge " << offset + k;
          EXPECT_EQ(edges[k].nodes[1], edge.second) << sideName(side) << " edge " << offset + k;
        }
      }
    }
  }
}

// The element of each side edge has that edge, from first to second, as its edge elementEdge.
TEST_P(GridShape, SideEdgesNameTheirElementAndItsEdge) {
  const StructuredGrid structured = grid();
  const ElementMesh<QuadCell> mesh = materialized();
  for (const Side side : sidesOf(2)) {
    std::vector<SideFace> edges(static_cast<std::size_t>(structured.sideFaceCount(side)));
    structured.sideFaces(side, 0, edges);
    for (const SideFace& edge : edges) {
      // The element number is checked before it is used: it counts from 1, and element - 1 is the
      // index into the materialized mesh.
      ASSERT_GE(edge.element, 1);
      ASSERT_LE(edge.element, mesh.elementCount());
      // The number of a side doubles as the number of the element's edge on it, so the enumerators
      // of Side and the order of an element's corners have to agree. Reordering either one breaks
      // this test.
      EXPECT_EQ(edge.elementFace, static_cast<std::int32_t>(side));
      const NodeArray& corners = mesh.at(static_cast<std::int32_t>(edge.element - 1)).nodes;
      // Edge k runs from corner k to corner k + 1, and the remainder closes the ring: edge 3 goes
      // from corner 3 back to corner 0.
      const auto corner = static_cast<std::size_t>(edge.elementFace);
      EXPECT_EQ(corners.at(corner), edge.nodes[0]) << sideName(side) << " " << edge.element;
      EXPECT_EQ(corners.at((corner + 1) % 4), edge.nodes[1])
          << sideName(side) << " " << edge.element;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, GridShape, ::testing::ValuesIn(shapes()));

// Positions of every node, in blocks of several lengths, against nodePositions of the
// materialized mesh with a geometry made independently of the grid's lines.
struct Geometry {
  const char* name;
  std::int64_t rows;
  std::int64_t columns;
  AxisOrder rule;
  // These lines are what the grid under test is built from; rows and columns above serve the
  // printed name alone, so they must be kept in step with the lines by hand.
  AxisLines xs;
  AxisLines ys;
  // The reference geometry, made from the bounds and gradings or from listed lines, without going
  // through xs and ys.
  GridGeometry expected;
};

void PrintTo(const Geometry& geometry, std::ostream* out) {
  *out << geometry.name << " " << geometry.rows << " x " << geometry.columns << " "
       << axisOrderName(geometry.rule);
}

// Four kinds of lines under both orders, eight parameters. In each entry the axis lines and the
// reference describe the same rectangle twice, so a change to one has to be made in the other.
std::vector<Geometry> geometries() {
  std::vector<Geometry> all;
  for (const AxisOrder rule : {AxisOrder::Rows, AxisOrder::Columns}) {
    // Watch the order of the arguments: GridGeometry takes rows before columns, its Box holds both
    // lower ends before both upper ones, and the gradings are x then y. Here x runs from -2 to 3
    // in 7 cells and y from 1 to 4 in 4.
    all.push_back({"graded", 4, 7, rule, AxisLines::graded(7, -2.0, 3.0, 1.3),
                   AxisLines::graded(4, 1.0, 4.0, 0.7),
                   GridGeometry::graded(4, 7, Box{-2.0, 1.0, 3.0, 4.0}, 1.3, 0.7)});
    // Gradings a hair from 1 sit next to the uniform case, where a closed formula for a geometric
    // sum loses digits to cancellation. Both routes must still arrive at the same doubles.
    all.push_back({"graded near 1", 9, 3, rule, AxisLines::graded(3, 0.0, 1.0, 1.0 + 1e-9),
                   AxisLines::graded(9, 0.5, 0.75, 0.999),
                   GridGeometry::graded(9, 3, Box{0.0, 0.5, 1.0, 0.75}, 1.0 + 1e-9, 0.999)});
    // The gaps are unequal, 1, 2 and 4 on x, so a position taken from a neighbouring line can't
    // pass for the right one.
    const std::vector<double> xs{0.0, 1.0, 3.0, 7.0};
    const std::vector<double> ys{-1.0, 0.5, 2.0};
    all.push_back({"explicit", 2, 3, rule, AxisLines::explicitLines(xs),
                   AxisLines::explicitLines(ys), GridGeometry::explicitLines(2, 3, xs, ys)});
    // Unit cells: the whole numbers, exactly.
    all.push_back({"unit", 5, 49, rule, AxisLines::uniform(49, 0.0, 49.0),
                   AxisLines::uniform(5, 10.0, 15.0),
                   GridGeometry::explicitLines(5, 49,
                                               [] {
                                                 // The reference lists 50 whole numbers for 49
                                                 // columns. The count matters: in doubles 49 * (1.0 /
                                                 // 49) comes out just below 1, so lines made by
                                                 // multiplying a rounded reciprocal wouldn't land
                                                 // exactly on them.
                                                 std::vector<double> lines;
                                                 for (int k = 0; k <= 49; ++k) {
                                                   lines.push_back(k);
                                                 }
                                                 return lines;
                                               }(),
                                               {10.0, 11.0, 12.0, 13.0, 14.0, 15.0})});
  }
  return all;
}

class GridPositions : public ::testing::TestWithParam<Geometry> {};

TEST_P(GridPositions, AreThoseOfTheMaterializedMeshBitForBit) {
  const Geometry& geometry = GetParam();
  const StructuredGrid grid(geometry.rule, geometry.xs, geometry.ys);
  const ElementMesh<QuadCell> mesh = grid.mesh<QuadCell>();
  // The expected positions come from the free function, fed with the materialized mesh and the
  // independent geometry. Their count is asserted next because it bounds the blocks requested from
  // the grid.
  const std::vector<Point> expected = nodePositions(mesh, geometry.expected);
  ASSERT_EQ(static_cast<std::int64_t>(expected.size()), grid.nodeCount());
  // Single nodes, threes that start at changing places in a row or column, and the whole mesh in
  // one block: a position must not depend on the block it is asked for in.
  for (const std::size_t blockLength : {std::size_t{1}, std::size_t{3}, expected.size()}) {
    for (std::size_t first = 0; first < expected.size(); first += blockLength) {
      std::vector<Point> block(std::min(blockLength, expected.size() - first));
      rectmesh::test::planePositions(grid, static_cast<GlobalNumber>(first) + 1, block);
      for (std::size_t k = 0; k < block.size(); ++k) {
        // Bit for bit: the same doubles, not merely close ones.
        EXPECT_EQ(block[k].x, expected[first + k].x) << "node " << first + k + 1;
        EXPECT_EQ(block[k].y, expected[first + k].y) << "node " << first + k + 1;
      }
    }
  }
  // The grid's own geometry gives them too.
  const std::vector<Point> own = nodePositions(mesh, grid.geometry());
  // Both vectors come from the same mesh and so hold the same nodes, which is why expected can be
  // indexed by the size of own.
  for (std::size_t node = 0; node < own.size(); ++node) {
    EXPECT_EQ(own[node].x, expected[node].x) << "node " << node + 1;
    EXPECT_EQ(own[node].y, expected[node].y) << "node " << node + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, GridPositions, ::testing::ValuesIn(geometries()));

// Both figures against element_mesh.hpp's pass over the materialized mesh.
class GridFigures : public ::testing::TestWithParam<AxisOrder> {};

// All 63 shapes up to 7 by 9 are tried in one test for each order, so the shape is streamed into
// the message to name the one that failed.
TEST_P(GridFigures, AreThoseOfTheMaterializedMesh) {
  for (std::int64_t rows = 1; rows <= 7; ++rows) {
    for (std::int64_t columns = 1; columns <= 9; ++columns) {
      const StructuredGrid grid = unitGrid(rows, columns, GetParam());
      const ElementMesh<QuadCell> mesh = grid.mesh<QuadCell>();
      // With the columns order, 1 row and 2 columns have elements on nodes 1 .. 4 and 3 .. 6. The
      // bandwidth is 3 and the profile 0 + 1 + 2 + 3 + 2 + 3 = 11.
      EXPECT_EQ(grid.bandwidth(), bandwidth(mesh)) << rows << " x " << columns;
      EXPECT_EQ(grid.profile(), profile(mesh)) << rows << " x " << columns;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, GridFigures,
                         ::testing::Values(AxisOrder::Rows, AxisOrder::Columns));

TEST(StructuredGrid, TakesItsShapeFromTheLines) {
  // uniform takes a number of cells and explicitLines the lines themselves, so 3 cells on x make 3
  // columns while 3 lines on y make 2 rows.
  const StructuredGrid grid(AxisOrder::Columns, AxisLines::uniform(3, 0.0, 1.0),
                            AxisLines::explicitLines({0.0, 1.0, 5.0}));
  EXPECT_EQ(grid.rows(), 2);
  EXPECT_EQ(grid.columns(), 3);
  EXPECT_EQ(grid.elementCount(), 6);
  EXPECT_EQ(grid.nodeCount(), 12);
  EXPECT_EQ(grid.order(), AxisOrder::Columns);
  // Under the columns order each column holds 3 points, so the point (3, 2) has number 3 * 3 + 2 +
  // 1 = 12, the last node, and (1, 0) opens the second column with 4.
  EXPECT_EQ(grid.nodeAt({3, 2}), 12);
  EXPECT_EQ(grid.nodeAt({1, 0}), 4);
}

// A mesh is refused, naming what, an order of the other dimension and cells of the other
// dimension.
struct Refused {
  const char* name;
  // Kept as a run-time value so that both dimensions share one table; the test turns it into the
  // template argument.
  std::size_t dimension;
  AxisOrder order;
  CellType cells;
  // The whole text of the exception, compared for equality. It begins with StructuredGrid in the
  // plane and StructuredBox in space, so rewording a message means changing it here too.
  const char* message;
};

void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.name; }

class MeshRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(MeshRefused, NamesWhatItCannotMake) {
  const Refused& refused = GetParam();
  const auto lines = [] { return AxisLines::uniform(2, 0.0, 1.0); };
  try {
    // The temporary mesh is discarded: the refusal has to come from the constructor, before there
    // is a mesh to ask anything of.
    if (refused.dimension == 2) {
      static_cast<void>(StructuredMesh<2>(refused.order, {lines(), lines()}, refused.cells));
    } else {
      static_cast<void>(
          StructuredMesh<3>(refused.order, {lines(), lines(), lines()}, refused.cells));
    }
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& error) {
    EXPECT_EQ(std::string(error.what()), refused.message);
  }
}

// Each row has a single thing wrong, so the message can't depend on which check runs first. The
// first two rows pair fitting cells with an order of the other dimension, the others a fitting
// order with cells that don't belong.
INSTANTIATE_TEST_SUITE_P(
    Table, MeshRefused,
    ::testing::Values(
        Refused{"box order of a grid", 2, AxisOrder::Xyz, CellType::Quad,
                "StructuredGrid: the axis order xyz numbers no mesh of 2 dimensions"},
        Refused{"grid order of a box", 3, AxisOrder::Columns, CellType::Hexahedron,
                "StructuredBox: the axis order columns numbers no mesh of 3 dimensions"},
        Refused{"hexahedra in the plane", 2, AxisOrder::Rows, CellType::Hexahedron,
                "StructuredGrid: hexahedron cells do not fill a mesh of 2 dimensions"},
        Refused{"a face type", 3, AxisOrder::Xyz, CellType::Quad,
                "StructuredBox: quad cells do not fill a mesh of 3 dimensions"},
        Refused{"tetrahedra in the plane", 2, AxisOrder::Rows, CellType::Tetra,
                "StructuredGrid: tetra cells do not fill a mesh of 2 dimensions"},
        Refused{"quad9 in a box", 3, AxisOrder::Zyx, CellType::Quad9,
                "StructuredBox: quad9 cells do not fill a mesh of 3 dimensions"}));

// Values of no enumerator are refused, named (the mesh as type), as the writers refuse a value
// that is no format; the counts, which cannot throw, are 0 for them. The sides' are -1 and the
// first past sidesOf(D).
template <std::size_t D>
void refusesAnOrderOrSideOfNoValue(AxisOrder order, const std::string& type) {
  // The two returns have different types, which works because if constexpr discards the branch not
  // taken before the return type is deduced. A plain if wouldn't compile.
  const auto lines = [] {
    const AxisLines two = AxisLines::uniform(2, 0.0, 1.0);
    if constexpr (D == 2) {
      return std::array<AxisLines, 2>{two, two};
    } else {
      return std::array<AxisLines, 3>{two, two, two};
    }
  };
  // Both values must stay free of enumerators. An axis order added with the value 8 would make
  // this loop fail and need a new bound here.
  for (const int value : {-1, 8}) {
    try {
      static_cast<void>(StructuredMesh<D>(static_cast<AxisOrder>(value), lines()));
      ADD_FAILURE() << type << ": axis order " << value << " taken";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()),
                type + ": no axis order has the value " + std::to_string(value));
    }
  }
  // From here on the mesh is a valid one, so a refusal can be due to the side alone.
  const StructuredMesh<D> mesh(order, lines());
  for (const int value : {-1, static_cast<int>(sidesOf(D).size())}) {
    const auto side = static_cast<Side>(value);
    EXPECT_EQ(mesh.sideNodeCount(side), 0) << type << " " << value;
    EXPECT_EQ(mesh.sideFaceCount(side), 0) << type << " " << value;
    // One entry with a value that no node number has, and one default face, are enough to show
    // after both calls whether a refused request wrote anything.
    std::vector<GlobalNumber> nodes(1, -7);
    std::vector<SideFace> faces(1);
    const std::string named = ": no side has the value " + std::to_string(value);
    try {
      mesh.sideNodes(side, 0, nodes);
      ADD_FAILURE() << type << "::sideNodes took side " << value;
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()), std::string(type).append("::sideNodes").append(named));
    }
    // Each call has its own try block, since the exception from sideNodes would otherwise skip the
    // check of sideFaces.
    try {
      mesh.sideFaces(side, 0, faces);
      ADD_FAILURE() << type << "::sideFaces took side " << value;
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(std::string(error.what()), std::string(type).append("::sideFaces").append(named));
    }
    EXPECT_EQ(nodes[0], -7);
    EXPECT_EQ(faces[0], SideFace{});
  }
}

TEST(StructuredMesh, RefusesAnAxisOrderOrSideOfNoValue) {
  refusesAnOrderOrSideOfNoValue<2>(AxisOrder::Columns, "StructuredGrid");
  refusesAnOrderOrSideOfNoValue<3>(AxisOrder::Zxy, "StructuredBox");
}

TEST(StructuredGrid, RefusesNodesBeyondSixtyFourBits) {
  // With 2^32 cells an axis there are (2^32 + 1)^2 nodes, more than 2^64. The elements, 2^64 of
  // them, overflow as well, and the text looked for requires that the nodes be the count named.
  const std::int64_t cells = std::int64_t{1} << 32;
  try {
    static_cast<void>(StructuredGrid(AxisOrder::Rows, AxisLines::uniform(cells, 0.0, 1.0),
                                     AxisLines::uniform(cells, 0.0, 1.0)));
    ADD_FAILURE() << "no exception";
  } catch (const std::length_error& error) {
    EXPECT_NE(std::string(error.what())
                  .find("the nodes of 4294967296 rows and 4294967296 columns do not fit"),
              std::string::npos)
        << error.what();
  }
}

TEST(StructuredGrid, RefusesToMaterializeBeyondThirtyTwoBits) {
  // 70001 * 70001 = 4900140001 nodes fit 64 bits, so the grid itself can be built, but they exceed
  // 2^31 - 1 = 2147483647, the largest 32-bit number.
  const StructuredGrid grid = unitGrid(70000, 70000, AxisOrder::Rows);
  // std::function lets two lambdas of different types share the loop. They hold the grid by
  // reference, which is sound because it outlives the vector.
  for (const auto& attempt :
       std::vector<std::function<void()>>{[&grid] { static_cast<void>(grid.mesh<QuadCell>()); },
                                          [&grid] { static_cast<void>(grid.geometry()); }}) {
    try {
      attempt();
      ADD_FAILURE() << "no exception";
    } catch (const std::length_error& error) {
      EXPECT_NE(std::string(error.what()).find("4900140001 nodes do not fit a 32-bit node number"),
                std::string::npos)
          << error.what();
    }
  }
  // The largest grid whose nodes fit materializes: (2^31 - 1) nodes would need too much memory
  // here, so the bound is checked on its value instead.
  EXPECT_NO_THROW(static_cast<void>(unitGrid(1, 2, AxisOrder::Rows).mesh<QuadCell>()));
}

// A block out of range is refused whole, naming the range, with nothing written.
TEST(StructuredGrid, RefusesBlocksOutsideTheGrid) {
  // Two rows by three columns: 6 elements, 12 nodes, and the ranges in all the messages below
  // follow from this shape.
  const StructuredGrid grid = unitGrid(2, 3, AxisOrder::Rows);
  const GlobalNodeArray untouched{-1, -1, -1, -1};
  std::vector<GlobalNodeArray> two(2, untouched);
  // Only std::out_of_range is caught, so a refusal of another type escapes and fails the test. The
  // message is searched for as a part, which lets the callers leave out the method's name.
  const auto refusedWith = [](const auto& call, const std::string& message) {
    try {
      call();
      ADD_FAILURE() << "no exception for " << message;
    } catch (const std::out_of_range& error) {
      EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
  };
  // Element 6 exists and 7 does not. A block that is partly inside is refused as a whole, which
  // the comparison with the untouched rows confirms further down.
  refusedWith([&] { rectmesh::test::elementRows(grid, 6, two); },
              "elementNodes: 2 elements from 6 run outside 1 .. 6");
  refusedWith([&] { rectmesh::test::elementRows(grid, 0, two); },
              "2 elements from 0 run outside 1 .. 6");
  // Adding the block's length to this first number would overflow a signed 64-bit value, so the
  // range check has to get by without that sum.
  refusedWith(
      [&] { rectmesh::test::elementRows(grid, std::numeric_limits<GlobalNumber>::max(), two); },
      "2 elements from 9223372036854775807 run outside 1 .. 6");
  // An empty block is checked too. It may start one past the last element, as the accepted call
  // from 7 shows, but no further, so 8 is refused.
  refusedWith([&] { grid.elementNodes(8, {}); }, "0 elements from 8 run outside 1 .. 6");
  // One buffer served the three refused calls above, so this single comparison covers them all.
  EXPECT_EQ(two, (std::vector<GlobalNodeArray>(2, untouched)));
  grid.elementNodes(7, {});
  std::vector<Point> points(3);
  // Nodes 11 .. 13 are asked for and the last one is 12.
  refusedWith([&] { rectmesh::test::planePositions(grid, 11, points); },
              "nodePositions: 3 nodes from 11 run outside 1 .. 12");
  std::vector<GlobalNumber> nodes(2);
  // Sides are addressed by offsets from 0. The right side has 3 nodes for its 2 rows, so two from
  // offset 2 would need an offset 3.
  refusedWith([&] { grid.sideNodes(Side::Right, 2, nodes); },
              "sideNodes: 2 nodes from 2 run outside 0 .. 2");
  refusedWith([&] { grid.sideNodes(Side::Top, -1, nodes); }, "2 nodes from -1 run outside 0 .. 3");
  std::vector<SideFace> edges(3);
  // The left side has one face for each row, offsets 0 and 1, so a block of three is too long even
  // from the start.
  refusedWith([&] { grid.sideFaces(Side::Left, 0, edges); },
              "sideFaces: 3 faces from 0 run outside 0 .. 1");
  refusedWith(
      [&] {
        // Point indices run one further than cell indices: 3 columns have the points 0 .. 3 on x,
        // which makes 4 the first one outside.
        static_cast<void>(grid.nodeAt({4, 0}));
      },
      "grid point (4, 0) is outside (0 .. 3, 0 .. 2)");
}

}  // namespace
}  // namespace rectmesh::test
