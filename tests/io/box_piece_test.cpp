// The pieces of a box: the partition's shape and blocks, and each block as a source of its own
// held against the whole box, node by node and element by element, under every axis order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/formats/vtu_arrays.hpp>
#include <rectmesh/io/formats/vtu_writer.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/pipeline/block_buffer.hpp>
#include <rectmesh/io/sources/structured_partition.hpp>
#include <rectmesh/io/sources/structured_piece.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>
#include "element_rows.hpp"

namespace {

using rectmesh::AxisLines;
using rectmesh::AxisOrder;
using rectmesh::axisOrdersOf;
using rectmesh::GlobalHexNodeArray;
using rectmesh::GlobalNumber;
using rectmesh::Point3;
using rectmesh::StructuredBox;
namespace io = rectmesh::io;

struct BoxShape {
  const char* name;
  std::int64_t layers;
  std::int64_t rows;
  std::int64_t columns;
  std::int64_t pieces;
  std::int64_t across;  // the partition's blocks along x
  std::int64_t up;      // along y
  std::int64_t deep;    // along z
};

void PrintTo(const BoxShape& shape, std::ostream* out) { *out << shape.name; }

class BoxPartitionShape : public ::testing::TestWithParam<BoxShape> {};

TEST_P(BoxPartitionShape, TakesTheLeastCutThatFits) {
  const BoxShape& shape = GetParam();
  const io::StructuredPartition<3> partition({shape.columns, shape.rows, shape.layers},
                                             shape.pieces);
  EXPECT_EQ(partition.blocksAlong(0), shape.across);
  EXPECT_EQ(partition.blocksAlong(1), shape.up);
  EXPECT_EQ(partition.blocksAlong(2), shape.deep);
  EXPECT_EQ(partition.pieces(), shape.pieces);
}

// Every element in exactly one block; piece k the block (k % across, k / across % up,
// k / (across up)), each within one element of the others along its axis, the wider first, and
// next to the one before it along the axis.
TEST_P(BoxPartitionShape, CoversTheBoxOnceInNearEqualBlocksCountedXFastest) {
  const BoxShape& shape = GetParam();
  const io::StructuredPartition<3> partition({shape.columns, shape.rows, shape.layers},
                                             shape.pieces);
  std::vector<int> owners(static_cast<std::size_t>(shape.layers * shape.rows * shape.columns), 0);
  for (std::int64_t piece = 0; piece < partition.pieces(); ++piece) {
    SCOPED_TRACE("piece " + std::to_string(piece));
    const io::StructuredBlock<3> block = partition.block(piece);
    const std::int64_t x = piece % shape.across;
    const std::int64_t y = piece / shape.across % shape.up;
    const std::int64_t z = piece / (shape.across * shape.up);
    // The pieces of the same x, y or z index lie in the same slab along that axis.
    const io::StructuredBlock<3> sameX = partition.block(x);
    const io::StructuredBlock<3> sameY = partition.block(y * shape.across);
    const io::StructuredBlock<3> sameZ = partition.block(z * shape.across * shape.up);
    EXPECT_EQ(block.first[0], sameX.first[0]);
    EXPECT_EQ(block.count[0], sameX.count[0]);
    EXPECT_EQ(block.first[1], sameY.first[1]);
    EXPECT_EQ(block.count[1], sameY.count[1]);
    EXPECT_EQ(block.first[2], sameZ.first[2]);
    EXPECT_EQ(block.count[2], sameZ.count[2]);
    for (const auto& [cells, length, parts] :
         {std::array<std::int64_t, 3>{block.count[0], shape.columns, shape.across},
          std::array<std::int64_t, 3>{block.count[1], shape.rows, shape.up},
          std::array<std::int64_t, 3>{block.count[2], shape.layers, shape.deep}}) {
      EXPECT_GE(cells, length / parts);
      EXPECT_LE(cells, length / parts + 1);
    }
    if (x > 0) {
      const io::StructuredBlock<3> before = partition.block(piece - 1);
      EXPECT_EQ(block.first[0], before.first[0] + before.count[0]);
      EXPECT_LE(block.count[0], before.count[0]);
    }
    if (y > 0) {
      const io::StructuredBlock<3> before = partition.block(piece - shape.across);
      EXPECT_EQ(block.first[1], before.first[1] + before.count[1]);
      EXPECT_LE(block.count[1], before.count[1]);
    }
    if (z > 0) {
      const io::StructuredBlock<3> before = partition.block(piece - shape.across * shape.up);
      EXPECT_EQ(block.first[2], before.first[2] + before.count[2]);
      EXPECT_LE(block.count[2], before.count[2]);
    }
    for (std::int64_t layer = block.first[2]; layer < block.first[2] + block.count[2]; ++layer) {
      for (std::int64_t row = block.first[1]; row < block.first[1] + block.count[1]; ++row) {
        for (std::int64_t column = block.first[0]; column < block.first[0] + block.count[0];
             ++column) {
          ++owners.at(
              static_cast<std::size_t>((layer * shape.rows + row) * shape.columns + column));
        }
      }
    }
  }
  EXPECT_EQ(owners, std::vector<int>(owners.size(), 1));
}

// The shapes worked out by trying every factoring into three against the cut area
// (a - 1) R L + (b - 1) C L + (c - 1) C R, ties to the fewest blocks along x, then y.
INSTANTIATE_TEST_SUITE_P(
    Table, BoxPartitionShape,
    ::testing::Values(BoxShape{"OneWhole", 3, 4, 5, 1, 1, 1, 1},
                      BoxShape{"CubeInEight", 4, 4, 4, 8, 2, 2, 2},
                      BoxShape{"LongAlongXInFour", 1, 10, 40, 4, 4, 1, 1},
                      BoxShape{"LongAlongYInFour", 2, 40, 2, 4, 1, 4, 1},
                      BoxShape{"DeepAlongZInThree", 30, 3, 3, 3, 1, 1, 3},
                      BoxShape{"EveryElement", 2, 2, 2, 8, 2, 2, 2},
                      BoxShape{"PrimeAlongTheRow", 1, 1, 10, 7, 7, 1, 1},
                      // Three shapes of one cut: the fewest blocks along x, then along y.
                      BoxShape{"TieInTwo", 6, 6, 6, 2, 1, 1, 2},
                      BoxShape{"TieInTwelve", 12, 12, 12, 12, 2, 2, 3},
                      // 4 blocks along no axis fit 3 elements: 2 x 2 across two axes, a tie.
                      BoxShape{"FourInASmallCube", 3, 3, 3, 4, 1, 2, 2},
                      BoxShape{"UnevenInSix", 5, 7, 11, 6, 3, 2, 1},
                      BoxShape{"UnevenInThirty", 5, 7, 11, 30, 5, 3, 2},
                      BoxShape{"UnevenInTwentyFour", 4, 6, 9, 24, 4, 3, 2}),
    [](const ::testing::TestParamInfo<BoxShape>& param) { return std::string(param.param.name); });

TEST(BoxPartition, RefusesWhatNoShapeFits) {
  struct Refused {
    std::int64_t layers;
    std::int64_t rows;
    std::int64_t columns;
    std::int64_t pieces;
    const char* message;
  };
  constexpr std::int64_t big = std::int64_t{1} << 32;
  for (const Refused& refused :
       {Refused{2, 2, 2, 5,
                "BoxPartition: 5 pieces are no blocks along x, y and z of a box of 2 layers, 2 "
                "rows and 2 columns"},
        Refused{4, 3, 2, 25,
                "BoxPartition: 25 pieces are no blocks along x, y and z of a box of 4 layers, 3 "
                "rows and 2 columns"},
        Refused{2, 2, 2, 0,
                "BoxPartition: 0 pieces of a box of 2 layers, 2 rows and 2 columns: every count "
                "must be at least 1"},
        Refused{2, 0, 2, 1,
                "BoxPartition: 1 pieces of a box of 2 layers, 0 rows and 2 columns: every count "
                "must be at least 1"},
        Refused{big, big, 2, 1,
                "BoxPartition: the elements of a box of 4294967296 layers, 4294967296 rows and 2 "
                "columns do not fit a 64-bit number"}}) {
    try {
      static_cast<void>(io::StructuredPartition<3>({refused.columns, refused.rows, refused.layers},
                                                   refused.pieces));
      ADD_FAILURE() << refused.message << ": accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), refused.message);
    }
  }
  const io::StructuredPartition<3> partition({4, 4, 4}, 8);
  EXPECT_THROW(static_cast<void>(partition.block(8)), std::out_of_range);
  EXPECT_THROW(static_cast<void>(partition.block(-1)), std::out_of_range);
}

// A box of unequal cells, so that no two nodes share a position by accident.
StructuredBox gradedBox(AxisOrder order, std::int64_t layers, std::int64_t rows,
                        std::int64_t columns) {
  return {order, AxisLines::graded(columns, -1.0, 2.0, 1.13),
          AxisLines::graded(rows, 0.5, 3.0, 0.9), AxisLines::graded(layers, -2.0, -0.5, 1.21)};
}

std::vector<GlobalNumber> globalNodes(const io::MeshSource& piece) {
  std::vector<GlobalNumber> numbers(static_cast<std::size_t>(piece.nodeCount()));
  piece.globalNodeNumbers(1, numbers);
  return numbers;
}

std::vector<GlobalNumber> globalElements(const io::MeshSource& piece) {
  std::vector<GlobalNumber> numbers(static_cast<std::size_t>(piece.elementCount()));
  piece.globalElementNumbers(1, numbers);
  return numbers;
}

bool samePoint(const Point3& a, const Point3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

struct BoxCut {
  std::int64_t layers;
  std::int64_t rows;
  std::int64_t columns;
  std::int64_t pieces;
};

// Each cut under each of the six orders.
struct OrderedCut {
  BoxCut cut;
  AxisOrder order;
};

void PrintTo(const OrderedCut& ordered, std::ostream* out) {
  *out << ordered.cut.layers << "x" << ordered.cut.rows << "x" << ordered.cut.columns << " in "
       << ordered.cut.pieces << " by " << rectmesh::axisOrderName(ordered.order);
}

class BoxPieces : public ::testing::TestWithParam<OrderedCut> {};

// Each piece's hexahedra, translated by its node numbers, are the box's hexahedra of the same
// numbers, its nodes lie where the box's of the same numbers do, bit for bit, and together the
// pieces hold every element once and every node.
TEST_P(BoxPieces, AreTheBoxsElementsAndNodesByTheirGlobalNumbers) {
  const auto& [cut, order] = GetParam();
  const StructuredBox box = gradedBox(order, cut.layers, cut.rows, cut.columns);
  const io::StructuredPartition<3> partition({cut.columns, cut.rows, cut.layers}, cut.pieces);
  std::multiset<GlobalNumber> elementsSeen;
  std::set<GlobalNumber> nodesSeen;
  for (std::int64_t k = 0; k < partition.pieces(); ++k) {
    SCOPED_TRACE("piece " + std::to_string(k));
    const io::StructuredBlock<3> block = partition.block(k);
    const io::StructuredPiece<3> piece(box, block);
    ASSERT_EQ(piece.cellType(), rectmesh::CellType::Hexahedron);
    ASSERT_EQ(piece.layers(), block.count[2]);
    ASSERT_EQ(piece.rows(), block.count[1]);
    ASSERT_EQ(piece.columns(), block.count[0]);
    ASSERT_EQ(piece.nodeCount(),
              (block.count[2] + 1) * (block.count[1] + 1) * (block.count[0] + 1));
    EXPECT_FALSE(piece.hasSides());
    EXPECT_TRUE(piece.isPiece());
    const std::vector<GlobalNumber> nodes = globalNodes(piece);
    const std::vector<GlobalNumber> elements = globalElements(piece);
    std::vector<GlobalHexNodeArray> corners(elements.size());
    rectmesh::test::elementRows(piece, 1, corners);
    for (std::size_t e = 0; e < elements.size(); ++e) {
      std::vector<GlobalHexNodeArray> whole(1);
      rectmesh::test::elementRows(box, elements[e], whole);
      GlobalHexNodeArray translated{};
      for (std::size_t c = 0; c < translated.size(); ++c) {
        translated.at(c) = nodes.at(static_cast<std::size_t>(corners[e].at(c) - 1));
      }
      EXPECT_EQ(translated, whole[0]) << "element " << e + 1 << " (" << elements[e] << ")";
    }
    std::vector<Point3> positions(nodes.size());
    piece.nodePositions(1, positions);
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      std::vector<Point3> at(1);
      box.nodePositions(nodes[n], at);
      EXPECT_TRUE(samePoint(positions[n], at[0])) << "node " << n + 1 << " (" << nodes[n] << ")";
    }
    // The piece numbers its nodes by the box's order and its elements x fastest: both run in the
    // order of the box's numbers.
    EXPECT_TRUE(std::is_sorted(nodes.begin(), nodes.end()) &&
                std::adjacent_find(nodes.begin(), nodes.end()) == nodes.end());
    EXPECT_TRUE(std::is_sorted(elements.begin(), elements.end()) &&
                std::adjacent_find(elements.begin(), elements.end()) == elements.end());
    elementsSeen.insert(elements.begin(), elements.end());
    nodesSeen.insert(nodes.begin(), nodes.end());
  }
  EXPECT_EQ(elementsSeen.size(), static_cast<std::size_t>(box.elementCount()));
  EXPECT_EQ(std::set<GlobalNumber>(elementsSeen.begin(), elementsSeen.end()).size(),
            elementsSeen.size());
  EXPECT_EQ(nodesSeen.size(), static_cast<std::size_t>(box.nodeCount()));
}

// A block read in pieces of any length, from anywhere, is the block read whole: runs broken
// within a line of the fast axis and across lines and planes.
TEST_P(BoxPieces, GiveTheSameValuesInBlocksOfAnyLength) {
  const auto& [cut, order] = GetParam();
  const StructuredBox box = gradedBox(order, cut.layers, cut.rows, cut.columns);
  const io::StructuredPartition<3> partition({cut.columns, cut.rows, cut.layers}, cut.pieces);
  const io::StructuredPiece<3> piece(box, partition.block(partition.pieces() - 1));
  const std::vector<GlobalNumber> nodes = globalNodes(piece);
  const std::vector<GlobalNumber> elements = globalElements(piece);
  std::vector<GlobalHexNodeArray> corners(elements.size());
  rectmesh::test::elementRows(piece, 1, corners);
  std::vector<Point3> positions(nodes.size());
  piece.nodePositions(1, positions);
  for (const std::size_t length : {1U, 2U, 3U, 7U, 11U}) {
    for (std::size_t first = 0; first < nodes.size(); first += length) {
      const std::size_t count = std::min(length, nodes.size() - first);
      std::vector<GlobalNumber> someNodes(count);
      piece.globalNodeNumbers(static_cast<GlobalNumber>(first) + 1, someNodes);
      std::vector<Point3> somePositions(count);
      piece.nodePositions(static_cast<GlobalNumber>(first) + 1, somePositions);
      for (std::size_t k = 0; k < count; ++k) {
        ASSERT_EQ(someNodes[k], nodes[first + k]) << length << " from " << first;
        ASSERT_TRUE(samePoint(somePositions[k], positions[first + k]))
            << length << " from " << first;
      }
    }
    for (std::size_t first = 0; first < elements.size(); first += length) {
      const std::size_t count = std::min(length, elements.size() - first);
      std::vector<GlobalNumber> someElements(count);
      piece.globalElementNumbers(static_cast<GlobalNumber>(first) + 1, someElements);
      std::vector<GlobalHexNodeArray> someCorners(count);
      rectmesh::test::elementRows(piece, static_cast<GlobalNumber>(first) + 1, someCorners);
      for (std::size_t k = 0; k < count; ++k) {
        ASSERT_EQ(someElements[k], elements[first + k]) << length << " from " << first;
        ASSERT_EQ(someCorners[k], corners[first + k]) << length << " from " << first;
      }
    }
  }
}

std::vector<OrderedCut> everyOrder(std::initializer_list<BoxCut> cuts) {
  std::vector<OrderedCut> all;
  for (const BoxCut& cut : cuts) {
    for (const AxisOrder order : axisOrdersOf(3)) {
      all.push_back({cut, order});
    }
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Table, BoxPieces,
                         ::testing::ValuesIn(everyOrder({BoxCut{4, 4, 4, 8}, BoxCut{3, 5, 7, 6},
                                                         BoxCut{5, 7, 11, 30}, BoxCut{1, 1, 10, 7},
                                                         BoxCut{6, 2, 3, 3}, BoxCut{2, 2, 2, 8}})));

std::string vtuOf(const io::MeshSource& source, bool binary) {
  std::ostringstream out;
  io::StreamSink sink(out, "test");
  io::writeVtu(sink, source, {.binary = binary, .progress = {}, .threads = 1});
  return std::move(out).str();
}

// The one piece of a box is the box: the same file, ASCII and binary, under every order.
TEST(BoxPiece, TheWholeBoxAsOnePieceIsTheBoxsOwnFile) {
  for (const AxisOrder order : axisOrdersOf(3)) {
    const StructuredBox box = gradedBox(order, 3, 4, 5);
    const io::StructuredPiece<3> piece(box, io::StructuredPartition<3>({5, 4, 3}, 1).block(0));
    const io::StructuredSource<3> whole(box);
    for (const bool binary : {false, true}) {
      EXPECT_TRUE(vtuOf(piece, binary) == vtuOf(whole, binary))
          << rectmesh::axisOrderName(order) << (binary ? " binary" : " ASCII");
    }
  }
}

// The VTU writer's node and element arrays are the piece's numbers in the box, not its own, and
// its connectivity counts the piece's own points in the box's order.
TEST(BoxPiece, TheVtuArraysHoldTheGlobalNumbers) {
  // 3 columns, 2 rows, 2 layers, z fastest, then x: node (i, j, k) is 1 + k + 3 i + 12 j.
  const StructuredBox box = gradedBox(AxisOrder::Zxy, 2, 2, 3);
  const io::StructuredPiece<3> piece(box, {{1, 1, 0}, {2, 1, 2}});
  const auto text = [&](io::detail::VtuArray array, std::uint64_t count) {
    io::BlockBuffer out;
    io::detail::formatVtuValues(piece, array, false, 0, count, out);
    return std::string(out.bytes().data(), out.bytes().size());
  };
  std::string nodes;
  for (const int node : {16, 17, 18, 19, 20, 21, 22, 23, 24, 28, 29, 30, 31, 32, 33, 34, 35, 36}) {
    nodes += std::to_string(node) + "\n";
  }
  EXPECT_EQ(text(io::detail::VtuArray::Node, 18), nodes);
  // Element (i, j, k) is 1 + i + 3 j + 6 k.
  EXPECT_EQ(text(io::detail::VtuArray::Element, 4), "5\n6\n11\n12\n");
  // The piece's points: 3 along z, then 3 along x, then 2 along y.
  EXPECT_EQ(text(io::detail::VtuArray::Connectivity, 2),
            "0 3 12 9 1 4 13 10\n3 6 15 12 4 7 16 13\n");
}

TEST(BoxPiece, RefusesABlockOutsideTheBox) {
  const StructuredBox box = gradedBox(AxisOrder::Xyz, 2, 3, 4);
  // A block made without values is the empty block at the lowest corner: every member 0.
  const io::StructuredBlock<3> unset;
  EXPECT_EQ(unset.first[2], 0);
  EXPECT_EQ(unset.count[2], 0);
  EXPECT_EQ(unset.first[1], 0);
  EXPECT_EQ(unset.count[1], 0);
  EXPECT_EQ(unset.first[0], 0);
  EXPECT_EQ(unset.count[0], 0);
  for (const io::StructuredBlock<3>& block :
       {unset, io::StructuredBlock<3>{{1, 0, 0}, {4, 3, 2}},
        io::StructuredBlock<3>{{0, 1, 0}, {4, 3, 2}}, io::StructuredBlock<3>{{0, 0, 1}, {4, 3, 2}},
        io::StructuredBlock<3>{{0, 0, -1}, {4, 3, 2}}, io::StructuredBlock<3>{{0, 0, 0}, {4, 3, 0}},
        io::StructuredBlock<3>{{0, 0, 0}, {4, 0, 2}}, io::StructuredBlock<3>{{0, 0, 0}, {0, 3, 2}},
        io::StructuredBlock<3>{{0, 0, 2}, {1, 1, 1}}}) {
    EXPECT_THROW(io::StructuredPiece<3>(box, block), std::out_of_range)
        << block.first[2] << " + " << block.count[2] << ", " << block.first[1] << " + "
        << block.count[1] << ", " << block.first[0] << " + " << block.count[0];
  }
  try {
    const io::StructuredPiece<3> piece(box, {{0, 2, 1}, {1, 2, 1}});
    ADD_FAILURE() << "accepted " << piece.rows() << " rows";
  } catch (const std::out_of_range& error) {
    EXPECT_STREQ(
        error.what(),
        "StructuredPiece: layers 1 + 1, rows 2 + 2 and columns 0 + 1 are no block of a box of 2 "
        "layers, 3 rows and 4 columns");
  }
}

// The last columns of a box of 2^31 + 3 columns: numbers beyond 32 bits, by closed form, under
// an order with x fastest and one with x slowest.
TEST(BoxPiece, GivesGlobalNumbersBeyondThirtyTwoBits) {
  constexpr std::int64_t columns = (std::int64_t{1} << 31) + 3;
  for (const AxisOrder order : {AxisOrder::Xyz, AxisOrder::Zyx}) {
    SCOPED_TRACE(std::string(rectmesh::axisOrderName(order)));
    const StructuredBox box(order, AxisLines::uniform(columns, 0.0, static_cast<double>(columns)),
                            AxisLines::uniform(1, 0.0, 1.0), AxisLines::uniform(2, 0.0, 2.0));
    const io::StructuredPiece<3> piece(box, {{columns - 2, 0, 0}, {2, 1, 2}});
    const std::vector<GlobalNumber> elements = globalElements(piece);
    EXPECT_EQ(elements,
              (std::vector<GlobalNumber>{columns - 1, columns, 2 * columns - 1, 2 * columns}));
    const std::vector<GlobalNumber> nodes = globalNodes(piece);
    std::vector<GlobalHexNodeArray> corners(elements.size());
    rectmesh::test::elementRows(piece, 1, corners);
    for (std::size_t e = 0; e < elements.size(); ++e) {
      std::vector<GlobalHexNodeArray> whole(1);
      rectmesh::test::elementRows(box, elements[e], whole);
      for (std::size_t c = 0; c < 8; ++c) {
        EXPECT_EQ(nodes.at(static_cast<std::size_t>(corners[e].at(c) - 1)), whole[0].at(c));
      }
    }
    EXPECT_EQ(nodes.back(), box.nodeCount());
    EXPECT_GT(nodes.front(), GlobalNumber{1} << 31U);
    std::vector<Point3> positions(nodes.size());
    piece.nodePositions(1, positions);
    EXPECT_EQ(positions.front().x, static_cast<double>(columns - 2));
    EXPECT_TRUE(samePoint(positions.back(), {static_cast<double>(columns), 1.0, 2.0}));
  }
}

}  // namespace
