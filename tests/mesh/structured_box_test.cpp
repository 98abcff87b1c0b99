/*
 * Tests StructuredBox, which computes the nodes, positions and faces of a box of hexahedra from
 * its sizes, axis lines and axis order. The parameterized tests build each small box twice, as a
 * StructuredBox and as a BruteForceBox that serves as reference, and compare counts, connectivity,
 * positions, bandwidth and profile. The remaining tests use single boxes for exact coordinates,
 * for refused ranges that must leave the caller's block unchanged, and for sizes at the limits of
 * 64-bit and 32-bit numbers.
 */
#include <rectmesh/mesh/structured_mesh.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "box_brute_force.hpp"
#include "element_rows.hpp"

namespace rectmesh::test {
namespace {

// Sizes run from z to x here (layers, rows, columns), while grid points and axis lines run from x
// to z. Every place that passes one to the other has to reverse them.
struct Shape {
  std::int64_t layers;
  std::int64_t rows;
  std::int64_t columns;
  AxisOrder order;
};

void PrintTo(const Shape& shape, std::ostream* out) {
  *out << shape.layers << " x " << shape.rows << " x " << shape.columns << " "
       << axisOrderName(shape.order);
}

// Boxes with one, two or three axes of a single cell, and boxes long along each axis in turn.
std::vector<Shape> shapes() {
  std::vector<Shape> all;
  // Crosses every axis order with every size, so a mistake confined to one order cannot hide.
  for (const AxisOrder order : axisOrdersOf(3)) {
    for (const auto& [layers, rows, columns] :
         std::vector<std::array<std::int64_t, 3>>{{1, 1, 1},
                                                  {1, 1, 4},
                                                  {1, 3, 1},
                                                  {2, 1, 1},
                                                  {2, 3, 4},
                                                  {4, 3, 2},
                                                  {3, 2, 5},
                                                  {1, 4, 3}}) {
      all.push_back({layers, rows, columns, order});
    }
  }
  return all;
}

// Lines of three kinds, none of them the line numbers, so that a swapped axis shows.
AxisLines xLinesOf(std::int64_t cells) {
  std::vector<double> lines;
  for (std::int64_t k = 0; k <= cells; ++k) {
    // Gives 0, 1, 3, 6, ...: cells of width 1, 2, 3, all exact in a double.
    lines.push_back(static_cast<double>(k * (k + 1)) / 2.0);
  }
  return AxisLines::explicitLines(lines);
}
AxisLines yLinesOf(std::int64_t cells) { return AxisLines::graded(cells, -1.0, 2.0, 1.3); }
AxisLines zLinesOf(std::int64_t cells) {
  // The upper end moves with the cell count, so every cell is 0.75 high whatever the number of
  // layers.
  return AxisLines::uniform(cells, 10.0, 10.0 + 0.75 * static_cast<double>(cells));
}

class BoxShape : public ::testing::TestWithParam<Shape> {
 protected:
  [[nodiscard]] static StructuredBox box() {
    const Shape& shape = GetParam();
    // Lines go in as x, y, z, hence columns, rows, layers; reference() below takes the same sizes
    // in the opposite order.
    return {shape.order, xLinesOf(shape.columns), yLinesOf(shape.rows), zLinesOf(shape.layers)};
  }
  [[nodiscard]] static BruteForceBox reference() {
    const Shape& shape = GetParam();
    return {shape.layers, shape.rows, shape.columns, shape.order};
  }
  [[nodiscard]] static std::vector<Point3> allPositions(const StructuredBox& structured) {
    // The block's length says how many nodes are wanted. Starting from node 1, node n lands at
    // index n - 1.
    std::vector<Point3> positions(static_cast<std::size_t>(structured.nodeCount()));
    structured.nodePositions(1, positions);
    return positions;
  }
};

TEST_P(BoxShape, CountsItsCellsAndNodes) {
  const StructuredBox structured = box();
  const BruteForceBox expected = reference();
  EXPECT_EQ(structured.layers(), GetParam().layers);
  EXPECT_EQ(structured.rows(), GetParam().rows);
  EXPECT_EQ(structured.columns(), GetParam().columns);
  EXPECT_EQ(structured.order(), GetParam().order);
  EXPECT_EQ(structured.elementCount(), static_cast<std::int64_t>(expected.connectivity().size()));
  EXPECT_EQ(structured.nodeCount(), expected.nodeCount());
  for (std::int64_t node = 1; node <= expected.nodeCount(); ++node) {
    const GridPoint& point = expected.point(node);
    // Walks the reference's node numbers and asks for each one's grid point, so nodeAt must hit
    // every number from 1 to nodeCount() at the right point.
    ASSERT_EQ(structured.nodeAt({point[0], point[1], point[2]}), node)
        << "(" << point[0] << ", " << point[1] << ", " << point[2] << ")";
  }
}

// Every block of every length from every first element, rows and layers crossed or not.
TEST_P(BoxShape, ElementNodesInAnyBlockAreTheEnumeratedOnes) {
  const StructuredBox structured = box();
  const BruteForceBox brute = reference();
  rectmesh::test::expectEveryElementBlock(structured, brute.connectivity());
}

TEST_P(BoxShape, MaterializesTheSameCells) {
  const std::vector<HexCell> cells = box().hexahedra();
  const BruteForceBox brute = reference();
  const std::vector<GlobalHexNodeArray>& expected = brute.connectivity();
  ASSERT_EQ(cells.size(), expected.size());
  for (std::size_t index = 0; index < cells.size(); ++index) {
    for (std::size_t corner = 0; corner < HexNodesPerElement; ++corner) {
      // Compared corner by corner because the two array types differ: the cells hold 32-bit node
      // numbers, the reference 64-bit ones.
      EXPECT_EQ(cells[index].nodes.at(corner), expected[index].at(corner))
          << "element " << index + 1 << " corner " << corner;
    }
  }
}

// Every node, in blocks short and long (the long ones take the cached lines), at the lines of
// its grid point, bit for bit.
TEST_P(BoxShape, PlacesEveryNodeOnTheLinesOfItsGridPoint) {
  const StructuredBox structured = box();
  const BruteForceBox expected = reference();
  const auto nodes = static_cast<std::size_t>(structured.nodeCount());
  // Length 1 starts a block at every node, 3 and 7 start them at changing places within a grid
  // line, and the last length takes all nodes in one call.
  for (const std::size_t blockLength : {std::size_t{1}, std::size_t{3}, std::size_t{7}, nodes}) {
    for (std::size_t first = 0; first < nodes; first += blockLength) {
      // The last block may be shorter: 8 nodes in blocks of 3 make 3, 3 and 2.
      std::vector<Point3> block(std::min(blockLength, nodes - first));
      structured.nodePositions(static_cast<GlobalNumber>(first) + 1, block);
      for (std::size_t k = 0; k < block.size(); ++k) {
        const auto node = static_cast<GlobalNumber>(first + k) + 1;
        const GridPoint& point = expected.point(node);
        // ASSERT_EQ on doubles allows no rounding difference, so the box must yield the very value
        // that its lines give.
        ASSERT_EQ(block[k].x, structured.lines(0).at(point[0])) << "node " << node;
        ASSERT_EQ(block[k].y, structured.lines(1).at(point[1])) << "node " << node;
        ASSERT_EQ(block[k].z, structured.lines(2).at(point[2])) << "node " << node;
      }
    }
  }
}

// The signed volume of a hexahedron with plane faces: six tetrahedra around the diagonal from
// corner 0 to corner 6, each det(b - a, c - a, d - a) / 6.
double signedVolume(const std::array<Point3, 8>& corner) {
  const auto tetrahedron = [](const Point3& a, const Point3& b, const Point3& c, const Point3& d) {
    const double ux = b.x - a.x;
    const double uy = b.y - a.y;
    const double uz = b.z - a.z;
    const double vx = c.x - a.x;
    const double vy = c.y - a.y;
    const double vz = c.z - a.z;
    const double wx = d.x - a.x;
    const double wy = d.y - a.y;
    const double wz = d.z - a.z;
    // The triple product of the three edges from a, positive when they form a right-handed set in
    // the order b, c, d.
    return (ux * (vy * wz - vz * wy) - uy * (vx * wz - vz * wx) + uz * (vx * wy - vy * wx)) / 6.0;
  };
  // The six corners off the diagonal form a closed ring along the cell's edges, 1-2-3-7-4-5-1, and
  // each pair is one step of it. The direction matters: in a unit cell corners 0, 1, 2, 6 give
  // +1/6, and a pair written the other way round would subtract instead.
  constexpr std::array<std::array<std::size_t, 2>, 6> around{
      {{1, 2}, {2, 3}, {3, 7}, {7, 4}, {4, 5}, {5, 1}}};
  double volume = 0.0;
  for (const auto& [b, c] : around) {
    volume += tetrahedron(corner[0], corner.at(b), corner.at(c), corner[6]);
  }
  return volume;
}

TEST_P(BoxShape, PutsEveryCornerAtItsGridPointWithPositiveVolume) {
  const StructuredBox structured = box();
  const BruteForceBox expected = reference();
  const std::vector<Point3> positions = allPositions(structured);
  std::vector<GlobalHexNodeArray> elements(static_cast<std::size_t>(structured.elementCount()));
  rectmesh::test::elementRows(structured, 1, elements);
  for (std::size_t index = 0; index < elements.size(); ++index) {
    const auto element = static_cast<GlobalNumber>(index) + 1;
    const GridPoint& lowest = expected.lowestPoint(element);
    std::array<Point3, 8> corners{};
    for (std::size_t corner = 0; corner < corners.size(); ++corner) {
      const GridPoint& offset = hexCornerOffsets.at(corner);
      // Goes through the connectivity to the positions, which ties the two together: a corner
      // comes out right only if both agree on the numbering. Node numbers are 1-based, the vector
      // is not.
      corners.at(corner) = positions.at(static_cast<std::size_t>(elements[index].at(corner) - 1));
      EXPECT_EQ(corners.at(corner).x, structured.lines(0).at(lowest[0] + offset[0]))
          << "element " << element << " corner " << corner;
      EXPECT_EQ(corners.at(corner).y, structured.lines(1).at(lowest[1] + offset[1]))
          << "element " << element << " corner " << corner;
      EXPECT_EQ(corners.at(corner).z, structured.lines(2).at(lowest[2] + offset[2]))
          << "element " << element << " corner " << corner;
    }
    // Corners 0 and 6 are opposite, so their differences are the cell's three edge lengths.
    const double width = corners[6].x - corners[0].x;
    const double depth = corners[6].y - corners[0].y;
    const double height = corners[6].z - corners[0].z;
    // The sign is what catches corners listed in mirrored order, where the size of the volume
    // would still be right.
    EXPECT_GT(signedVolume(corners), 0.0) << "element " << element;
    // The tolerance scales with the cell's volume, since the cells differ in size and the
    // differences and products above round.
    EXPECT_NEAR(signedVolume(corners), width * depth * height, 1e-12 * width * depth * height)
        << "element " << element;
  }
}

TEST_P(BoxShape, GivesTheBruteForceBandwidthAndProfile) {
  const StructuredBox structured = box();
  const BruteForceBox expected = reference();
  EXPECT_EQ(structured.bandwidth(), expected.bandwidth());
  EXPECT_EQ(structured.profile(), expected.profile());
  // Order (a, b, c): 1 + n_a + n_a n_b, n the nodes along an axis.
  const std::string_view name = axisOrderName(GetParam().order);
  const GridPoint& cells = expected.cellCounts();
  // Turns an axis letter into its index, x to 0, y to 1, z to 2; the + 1 turns cells into nodes.
  // With z fastest and y next, a box of 2 layers and 3 rows has 3 and 4 nodes there, so the
  // bandwidth is 1 + 3 + 12 = 16.
  const std::int64_t fast = cells.at(static_cast<std::size_t>(name[0] - 'x')) + 1;
  const std::int64_t middle = cells.at(static_cast<std::size_t>(name[1] - 'x')) + 1;
  // Tests the reference and not the box, so that the two cannot agree on a wrong bandwidth.
  EXPECT_EQ(expected.bandwidth(), 1 + fast + fast * middle);
}

INSTANTIATE_TEST_SUITE_P(Table, BoxShape, ::testing::ValuesIn(shapes()));

// Unit cells from whole-number ends give the whole numbers themselves, along every axis.
TEST(StructuredBox, UnitCellsGiveWholeNumbers) {
  for (const AxisOrder order : axisOrdersOf(3)) {
    // 49 is a telling count: in doubles 49 * (1.0 / 49) falls just short of 1, so lines computed
    // from a rounded fraction would miss whole numbers and fail the exact comparison.
    const StructuredBox box(order, AxisLines::uniform(49, 0.0, 49.0),
                            AxisLines::uniform(7, -3.0, 4.0), AxisLines::uniform(5, 10.0, 15.0));
    std::vector<Point3> positions(static_cast<std::size_t>(box.nodeCount()));
    box.nodePositions(1, positions);
    for (std::int64_t layer = 0; layer <= 5; ++layer) {
      for (std::int64_t row = 0; row <= 7; ++row) {
        for (std::int64_t column = 0; column <= 49; ++column) {
          const Point3& at =
              positions.at(static_cast<std::size_t>(box.nodeAt({column, row, layer}) - 1));
          ASSERT_EQ(at.x, static_cast<double>(column)) << axisOrderName(order);
          // The y lines start at -3 and the z lines at 10, so row 0 lies at -3 and layer 0 at 10.
          ASSERT_EQ(at.y, static_cast<double>(row - 3)) << axisOrderName(order);
          ASSERT_EQ(at.z, static_cast<double>(layer + 10)) << axisOrderName(order);
        }
      }
    }
  }
}

// Only std::out_of_range counts as the refusal; an exception of another type leaves this helper
// and fails the test. The message needs to contain the given text, not equal it.
void refusedWith(const std::function<void()>& call, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "no exception; expected " << message;
  } catch (const std::out_of_range& error) {
    EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
  }
}

// Ranges outside the box are refused, naming the range, and leave the block as it was.
TEST(StructuredBox, RefusesRangesOutsideTheBox) {
  // 2 layers, 3 rows, 4 columns: 24 elements, 60 nodes.
  const StructuredBox box(AxisOrder::Yzx, AxisLines::uniform(4, 0.0, 1.0),
                          AxisLines::uniform(3, 0.0, 1.0), AxisLines::uniform(2, 0.0, 1.0));
  std::vector<GlobalHexNodeArray> elements(3, GlobalHexNodeArray{-7, -7, -7, -7, -7, -7, -7, -7});
  // Elements 23 and 24 exist and 25 does not, so a range that begins inside the box is refused
  // whole.
  refusedWith([&] { rectmesh::test::elementRows(box, 23, elements); },
              "StructuredBox::elementNodes: 3 elements from 23 run outside 1 .. 24");
  refusedWith([&] { rectmesh::test::elementRows(box, 0, elements); },
              "3 elements from 0 run outside 1 .. 24");
  // Adding the block's length to this first element would overflow 64 bits, so the refusal has to
  // come without relying on that sum.
  refusedWith(
      [&] { rectmesh::test::elementRows(box, std::numeric_limits<GlobalNumber>::max(), elements); },
      "run outside 1 .. 24");
  for (const GlobalHexNodeArray& untouched : elements) {
    EXPECT_EQ(untouched, (GlobalHexNodeArray{-7, -7, -7, -7, -7, -7, -7, -7}));
  }
  std::vector<Point3> positions(2, Point3{-7.0, -7.0, -7.0});
  refusedWith([&] { box.nodePositions(60, positions); },
              "StructuredBox::nodePositions: 2 nodes from 60 run outside 1 .. 60");
  EXPECT_EQ(positions[0].x, -7.0);
  // An empty block may start just past the end.
  box.elementNodes(25, std::span<GlobalNumber>{});
  // With 60 nodes, 61 is one past the end and still a valid start for nothing; the next line shows
  // that 62 is refused even though no node is asked for.
  box.nodePositions(61, std::span<Point3>{});
  refusedWith([&] { box.nodePositions(62, std::span<Point3>{}); }, "0 nodes from 62");
  // Back: 5 x 4 nodes, 4 x 3 quadrilaterals; left: 4 x 3 nodes, 3 x 2 quadrilaterals.
  std::vector<GlobalNumber> nodes(2, -7);
  // Positions on a side count from 0, unlike element and node numbers, so the 20 nodes of the back
  // are 0 .. 19 and two from 19 run one over.
  refusedWith([&] { box.sideNodes(Side::Back, 19, nodes); },
              "StructuredBox::sideNodes: 2 nodes from 19 run outside 0 .. 19");
  refusedWith([&] { box.sideNodes(Side::Left, -1, nodes); }, "2 nodes from -1 run outside 0 .. 11");
  EXPECT_EQ(nodes, (std::vector<GlobalNumber>{-7, -7}));
  // One more than the 6 quadrilaterals of the left side, so even a start at 0 fails.
  std::vector<SideFace> quads(7);
  refusedWith([&] { box.sideFaces(Side::Left, 0, quads); },
              "StructuredBox::sideFaces: 7 faces from 0 run outside 0 .. 5");
  refusedWith([&] { box.sideFaces(Side::Front, 6, quads); }, "7 faces from 6 run outside 0 .. 11");
  EXPECT_EQ(quads[0], SideFace{});
  refusedWith(
      [&] {
        // x = 4 and y = 3 are the highest lines of their axes; only z = 3 is one too far, which
        // shows that each axis is checked against its own size.
        static_cast<void>(box.nodeAt({4, 3, 3}));
      },
      "StructuredBox::nodeAt: grid point (4, 3, 3) is outside (0 .. 4, 0 .. 3, 0 .. 2)");
  refusedWith([&] { static_cast<void>(box.nodeAt({0, -1, 0})); }, "grid point (0, -1, 0)");
  refusedWith([&] { static_cast<void>(box.nodeAt({5, 0, 0})); }, "grid point (5, 0, 0)");
}

TEST(StructuredBox, RefusesNodesBeyondSixtyFourBits) {
  // 2^21 nodes along each axis make 2^63, one more than fits.
  const std::int64_t cells = (std::int64_t{1} << 21) - 1;
  try {
    static_cast<void>(StructuredBox(AxisOrder::Xyz, AxisLines::uniform(cells, 0.0, 1.0),
                                    AxisLines::uniform(cells, 0.0, 1.0),
                                    AxisLines::uniform(cells, 0.0, 1.0)));
    ADD_FAILURE() << "no exception";
  } catch (const std::length_error& error) {
    EXPECT_NE(std::string(error.what()).find("2097151 layers, 2097151 rows and 2097151 columns"),
              std::string::npos)
        << error.what();
  }
  // One cell fewer along one axis fits, whichever axis it is.
  for (std::size_t shorter = 0; shorter < 3; ++shorter) {
    std::array<std::int64_t, 3> along{cells, cells, cells};
    along.at(shorter) = cells - 1;
    const StructuredBox fits(AxisOrder::Zyx, AxisLines::uniform(along[0], 0.0, 1.0),
                             AxisLines::uniform(along[1], 0.0, 1.0),
                             AxisLines::uniform(along[2], 0.0, 1.0));
    // 2^21 * 2^21 * (2^21 - 1) = 2^63 - 2^42. As 2^63 itself does not fit, it is written from the
    // maximum 2^63 - 1, with the 1 added back last.
    EXPECT_EQ(fits.nodeCount(),
              std::numeric_limits<std::int64_t>::max() - (std::int64_t{1} << 42) + 1)
        << "axis " << shorter;
  }
}

TEST(StructuredBox, MaterializesOnlyThirtyTwoBitNodeNumbers) {
  // 2 x 2 x 2^29 nodes: one more than 2^31 - 1 can number; nothing is allocated first.
  const std::int64_t layers = (std::int64_t{1} << 29) - 1;
  // Building the box succeeds, as its own counts are 64-bit; the limit applies only when
  // hexahedra() has to store 32-bit node numbers.
  const StructuredBox box(AxisOrder::Zyx, AxisLines::uniform(1, 0.0, 1.0),
                          AxisLines::uniform(1, 0.0, 1.0), AxisLines::uniform(layers, 0.0, 1.0));
  try {
    static_cast<void>(box.hexahedra());
    ADD_FAILURE() << "no exception";
  } catch (const std::length_error& error) {
    EXPECT_NE(std::string(error.what()).find("2147483648 nodes do not fit a 32-bit node number"),
              std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace rectmesh::test
