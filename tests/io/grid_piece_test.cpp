// The pieces of a grid: the partition's shape and blocks, and each block as a source of its own
// held against the whole grid, node by node and element by element.

#include <gtest/gtest.h>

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
#include <rectmesh/mesh/structured_mesh.hpp>
#include "element_rows.hpp"

namespace {

using rectmesh::AxisLines;
using rectmesh::AxisOrder;
using rectmesh::GlobalNodeArray;
using rectmesh::GlobalNumber;
using rectmesh::Point;
using rectmesh::StructuredGrid;
namespace io = rectmesh::io;

// Checks how a grid is cut into rectangular blocks and how each block then acts as a mesh source
// of its own. The partition tests compare block counts, sizes and positions with a table, and the
// piece tests build a StructuredPiece from a grid and a block and map its own numbers, from 1, to
// the grid's global ones. Those global numbers are the link: with them a piece's elements and
// positions can be looked up in the whole grid. The last tests cover the VTU output, refused
// blocks and numbers beyond 32 bits. Blocks and partitions take x before y, while the tables here
// list rows before columns.
struct Shape {
  const char* name;
  std::int64_t rows;
  std::int64_t columns;
  std::int64_t pieces;
  std::int64_t across;  // the partition's columns of blocks
  std::int64_t up;      // and rows of them
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

class Partition : public ::testing::TestWithParam<Shape> {};

// A shape's cuts have the length (across - 1) * rows + (up - 1) * columns. For 10 rows and 40
// columns in 4 pieces, 4 x 1 blocks cut 3 * 10 = 30, 2 x 2 cut 10 + 40 = 50 and 1 x 4 cut 3 * 40 =
// 120, so four columns of blocks are expected.
TEST_P(Partition, TakesTheShortestCutsThatFit) {
  const Shape& shape = GetParam();
  const io::StructuredPartition<2> partition({shape.columns, shape.rows}, shape.pieces);
  EXPECT_EQ(partition.blocksAlong(0), shape.across);
  EXPECT_EQ(partition.blocksAlong(1), shape.up);
  EXPECT_EQ(partition.pieces(), shape.pieces);
}

// Every element in exactly one block; the blocks in element order, the columns of blocks within
// one element of each other's width, the wider first, and each row of blocks alike in height.
TEST_P(Partition, CoversTheGridOnceInNearEqualBlocks) {
  const Shape& shape = GetParam();
  const io::StructuredPartition<2> partition({shape.columns, shape.rows}, shape.pieces);
  // One counter for each element of the grid, in row order, raised by each block that holds the
  // element.
  std::vector<int> owners(static_cast<std::size_t>(shape.rows * shape.columns), 0);
  for (std::int64_t piece = 0; piece < partition.pieces(); ++piece) {
    const io::StructuredBlock<2> block = partition.block(piece);
    // Pieces are numbered along x first, so the remainder by across is the column of blocks. With
    // across = 3, piece 7 lies in column 1 and is compared with piece 1 below it and with piece 6
    // at the start of its row.
    const io::StructuredBlock<2> first =
        partition.block(piece % shape.across);  // the lowest of its column
    const io::StructuredBlock<2> left =
        partition.block(piece - piece % shape.across);  // the row's first
    EXPECT_EQ(block.first[0], first.first[0]) << piece;
    EXPECT_EQ(block.count[0], first.count[0]) << piece;
    EXPECT_EQ(block.first[1], left.first[1]) << piece;
    EXPECT_EQ(block.count[1], left.count[1]) << piece;
    // Integer division gives the smaller of the two sizes allowed. For 7 columns in 3 blocks that
    // is 2, so widths must be 2 or 3; adding up to 7 with the wider first, they can only be 3, 2,
    // 2.
    EXPECT_GE(block.count[0], shape.columns / shape.across) << piece;
    EXPECT_LE(block.count[0], shape.columns / shape.across + 1) << piece;
    EXPECT_GE(block.count[1], shape.rows / shape.up) << piece;
    EXPECT_LE(block.count[1], shape.rows / shape.up + 1) << piece;
    // The first block of a row has no left neighbour, and piece - 1 would be the end of the row
    // below or no piece at all.
    if (piece % shape.across > 0) {
      const io::StructuredBlock<2> before = partition.block(piece - 1);
      EXPECT_EQ(block.first[0], before.first[0] + before.count[0]) << piece;
      EXPECT_LE(block.count[0], before.count[0]) << piece;
    }
    for (std::int64_t row = block.first[1]; row < block.first[1] + block.count[1]; ++row) {
      for (std::int64_t column = block.first[0]; column < block.first[0] + block.count[0];
           ++column) {
        // at() throws if a block reaches past the last element, so an oversized block fails here
        // instead of writing outside the vector.
        ++owners.at(static_cast<std::size_t>(row * shape.columns + column));
      }
    }
  }
  // A 0 would be an element left out and a 2 an element in two blocks.
  EXPECT_EQ(owners, std::vector<int>(owners.size(), 1));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Partition,
    ::testing::Values(Shape{"OneWhole", 3, 4, 1, 1, 1}, Shape{"SquareInFour", 4, 4, 4, 2, 2},
                      Shape{"WideInFourColumns", 10, 40, 4, 4, 1},
                      Shape{"TallInFourRows", 40, 10, 4, 1, 4},
                      Shape{"EveryElement", 3, 3, 9, 3, 3},
                      Shape{"PrimeAlongTheRow", 1, 10, 7, 7, 1},
                      // A tie between 1 x 2 and 2 x 1 blocks: the fewer columns of blocks.
                      Shape{"TieInTwo", 6, 6, 2, 1, 2}, Shape{"TieInTwelve", 100, 100, 12, 3, 4},
                      // 6 rows of blocks do not fit 5 rows; 3 x 2 cuts 17, 2 x 3 cuts 19.
                      Shape{"UnevenInSix", 5, 7, 6, 3, 2}, Shape{"UnevenBlocks", 11, 17, 15, 5, 3}),
    [](const ::testing::TestParamInfo<Shape>& param) { return std::string(param.param.name); });

// 7 is prime and needs 7 blocks in a line, but a 3 x 3 grid has room for 3; 10 would need 2 x 5 or
// 1 x 10; and 3 pieces do not fit a side of 2. Counts below 1, in the pieces or in the grid, are
// refused with a different message.
TEST(Partition, RefusesWhatNoShapeFits) {
  struct Refused {
    std::int64_t rows;
    std::int64_t columns;
    std::int64_t pieces;
    const char* message;
  };
  for (const Refused& refused :
       {Refused{3, 3, 7,
                "GridPartition: 7 pieces are no columns and rows of blocks of a 3 x 3 grid"},
        Refused{3, 3, 10,
                "GridPartition: 10 pieces are no columns and rows of blocks of a 3 x 3 grid"},
        Refused{2, 2, 3,
                "GridPartition: 3 pieces are no columns and rows of blocks of a 2 x 2 grid"},
        Refused{3, 3, 0, "GridPartition: 0 pieces of a 3 x 3 grid: every count must be at least 1"},
        Refused{0, 3, 1,
                "GridPartition: 1 pieces of a 0 x 3 grid: every count must be at least 1"}}) {
    // Caught by hand rather than with EXPECT_THROW, so that the text of the message can be
    // compared too. An exception of another type escapes and fails the test.
    try {
      static_cast<void>(
          io::StructuredPartition<2>({refused.columns, refused.rows}, refused.pieces));
      ADD_FAILURE() << refused.message << ": accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), refused.message);
    }
  }
  const io::StructuredPartition<2> partition({4, 4}, 4);
  // Pieces count from 0, so 4 is the first number past the end of four pieces.
  EXPECT_THROW(static_cast<void>(partition.block(4)), std::out_of_range);
  EXPECT_THROW(static_cast<void>(partition.block(-1)), std::out_of_range);
}

// A grid of unequal cells, so that no two nodes share a position by accident.
StructuredGrid gradedGrid(std::int64_t rows, std::int64_t columns, AxisOrder rule) {
  // The arguments come as rows and columns, but the grid takes its x lines first, so columns go to
  // the first axis.
  return {rule, AxisLines::graded(columns, -1.0, 2.0, 1.13),
          AxisLines::graded(rows, 0.5, 3.0, 0.9)};
}

// The length of the vector sets how many numbers are asked for, and the 1 is the piece's first
// node: a piece counts its own nodes from 1. The result is indexed from 0, so node n is at n - 1.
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

struct Cut {
  std::int64_t rows;
  std::int64_t columns;
  std::int64_t pieces;
  AxisOrder rule;
};

// The table of cuts has no name generator, so this text is what tells the cases apart in a
// failure.
void PrintTo(const Cut& cut, std::ostream* out) {
  *out << cut.rows << "x" << cut.columns << " in " << cut.pieces
       << (cut.rule == AxisOrder::Rows ? " by rows" : " by columns");
}

class Pieces : public ::testing::TestWithParam<Cut> {};

// Each piece's elements, translated by its node numbers, are the grid's elements of the same
// numbers, and its nodes lie where the grid's of the same numbers do, bit for bit.
TEST_P(Pieces, AreTheGridsElementsAndNodesByTheirGlobalNumbers) {
  const Cut& cut = GetParam();
  const StructuredGrid grid = gradedGrid(cut.rows, cut.columns, cut.rule);
  const io::StructuredPartition<2> partition({cut.columns, cut.rows}, cut.pieces);
  // A multiset keeps repeats, so an element held by two pieces shows up in the counts at the end.
  // Nodes go into a plain set because neighbouring pieces both hold the nodes on the cut between
  // them.
  std::multiset<GlobalNumber> elementsSeen;
  std::set<GlobalNumber> nodesSeen;
  for (std::int64_t k = 0; k < partition.pieces(); ++k) {
    SCOPED_TRACE("piece " + std::to_string(k));
    const io::StructuredBlock<2> block = partition.block(k);
    const io::StructuredPiece<2> piece(grid, block);
    ASSERT_EQ(piece.rows(), block.count[1]);
    ASSERT_EQ(piece.columns(), block.count[0]);
    ASSERT_EQ(piece.nodeCount(), (block.count[1] + 1) * (block.count[0] + 1));
    EXPECT_FALSE(piece.hasSides());
    const std::vector<GlobalNumber> nodes = globalNodes(piece);
    const std::vector<GlobalNumber> elements = globalElements(piece);
    std::vector<GlobalNodeArray> corners(elements.size());
    rectmesh::test::elementRows(piece, 1, corners);
    // Reads the element with the same global number from the whole grid, one at a time since the
    // vector has length 1, and compares corner by corner, so the order of the corners must agree
    // as well.
    for (std::size_t e = 0; e < elements.size(); ++e) {
      std::vector<GlobalNodeArray> whole(1);
      rectmesh::test::elementRows(grid, elements[e], whole);
      GlobalNodeArray translated{};
      for (std::size_t c = 0; c < translated.size(); ++c) {
        // Corners are the piece's own node numbers from 1; less 1, they index the table of global
        // numbers.
        translated.at(c) = nodes.at(static_cast<std::size_t>(corners[e].at(c) - 1));
      }
      EXPECT_EQ(translated, whole[0]) << "element " << e + 1 << " (" << elements[e] << ")";
    }
    std::vector<Point> positions(nodes.size());
    rectmesh::test::planePositions(piece, 1, positions);
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      std::vector<Point> at(1);
      rectmesh::test::planePositions(grid, nodes[n], at);
      // Exact equality on purpose: the piece must give the very doubles of the grid, or
      // neighbouring pieces would not meet at their common nodes.
      EXPECT_TRUE(positions[n].x == at[0].x && positions[n].y == at[0].y)
          << "node " << n + 1 << " (" << nodes[n] << ")";
    }
    // The piece numbers its own nodes by the grid's rule, and its elements along its rows: both
    // run in the order of the grid's numbers.
    EXPECT_TRUE(std::is_sorted(nodes.begin(), nodes.end()) &&
                std::adjacent_find(nodes.begin(), nodes.end()) == nodes.end());
    // Sorted and without equal neighbours together mean strictly increasing.
    EXPECT_TRUE(std::is_sorted(elements.begin(), elements.end()) &&
                std::adjacent_find(elements.begin(), elements.end()) == elements.end());
    elementsSeen.insert(elements.begin(), elements.end());
    nodesSeen.insert(nodes.begin(), nodes.end());
  }
  // The right total alone could hide one element missing and another doubled, so the next check
  // asks that the numbers be distinct as well.
  EXPECT_EQ(elementsSeen.size(), static_cast<std::size_t>(grid.elementCount()));
  EXPECT_EQ(std::set<GlobalNumber>(elementsSeen.begin(), elementsSeen.end()).size(),
            elementsSeen.size());
  // For the 4 x 4 grid in 4 pieces, each piece has 9 nodes, 36 in all, but only the grid's 25
  // different ones may remain.
  EXPECT_EQ(nodesSeen.size(), static_cast<std::size_t>(grid.nodeCount()));
}

// A block read in pieces of any length, from anywhere, is the block read whole.
TEST_P(Pieces, GiveTheSameValuesInBlocksOfAnyLength) {
  const Cut& cut = GetParam();
  const StructuredGrid grid = gradedGrid(cut.rows, cut.columns, cut.rule);
  const io::StructuredPartition<2> partition({cut.columns, cut.rows}, cut.pieces);
  // The last piece is the upper right block, so where the grid is cut both ways its first column
  // and its first row are both above 0, and a lost offset along either axis would show.
  const io::StructuredPiece<2> piece(grid, partition.block(partition.pieces() - 1));
  const std::vector<GlobalNumber> nodes = globalNodes(piece);
  const std::vector<GlobalNumber> elements = globalElements(piece);
  std::vector<GlobalNodeArray> corners(elements.size());
  rectmesh::test::elementRows(piece, 1, corners);
  std::vector<Point> positions(nodes.size());
  rectmesh::test::planePositions(piece, 1, positions);
  // Short lengths begin and end reads at different places in a run of nodes. With 3 nodes to a
  // run, a length of 2 starts its second read on the last node of the first run and must carry on
  // into the next.
  for (const std::size_t length : {1U, 2U, 3U, 7U}) {
    for (std::size_t first = 0; first < nodes.size(); first += length) {
      // The last read takes what is left: 9 nodes read by 7 give 7 and then 2.
      const std::size_t count = std::min(length, nodes.size() - first);
      std::vector<GlobalNumber> someNodes(count);
      piece.globalNodeNumbers(static_cast<GlobalNumber>(first) + 1, someNodes);
      std::vector<Point> somePositions(count);
      rectmesh::test::planePositions(piece, static_cast<GlobalNumber>(first) + 1, somePositions);
      for (std::size_t k = 0; k < count; ++k) {
        // ASSERT stops at the first mismatch, as one wrong offset would otherwise repeat its
        // failure for many nodes.
        ASSERT_EQ(someNodes[k], nodes[first + k]) << length << " from " << first;
        ASSERT_TRUE(somePositions[k].x == positions[first + k].x &&
                    somePositions[k].y == positions[first + k].y)
            << length << " from " << first;
      }
    }
    for (std::size_t first = 0; first < elements.size(); first += length) {
      const std::size_t count = std::min(length, elements.size() - first);
      std::vector<GlobalNumber> someElements(count);
      piece.globalElementNumbers(static_cast<GlobalNumber>(first) + 1, someElements);
      std::vector<GlobalNodeArray> someCorners(count);
      rectmesh::test::elementRows(piece, static_cast<GlobalNumber>(first) + 1, someCorners);
      for (std::size_t k = 0; k < count; ++k) {
        ASSERT_EQ(someElements[k], elements[first + k]) << length << " from " << first;
        ASSERT_EQ(someCorners[k], corners[first + k]) << length << " from " << first;
      }
    }
  }
}

// The cuts include even and uneven blocks, a single row of blocks (1 x 10 in 7), a single column
// of them (9 x 2 in 3) and pieces of one element (3 x 3 in 9).
INSTANTIATE_TEST_SUITE_P(
    Table, Pieces,
    ::testing::Values(Cut{4, 4, 4, AxisOrder::Rows}, Cut{4, 4, 4, AxisOrder::Columns},
                      Cut{11, 17, 15, AxisOrder::Rows}, Cut{11, 17, 15, AxisOrder::Columns},
                      Cut{5, 7, 6, AxisOrder::Columns}, Cut{1, 10, 7, AxisOrder::Rows},
                      Cut{9, 2, 3, AxisOrder::Columns}, Cut{3, 3, 9, AxisOrder::Rows}));

// One thread, so that the comparison below depends on the sources alone.
std::string vtuOf(const io::MeshSource& source, bool binary) {
  std::ostringstream out;
  io::StreamSink sink(out, "test");
  io::writeVtu(sink, source, {.binary = binary, .progress = {}, .threads = 1});
  return std::move(out).str();
}

// The one piece of a grid is the grid: the same file, ASCII and binary, under both rules.
TEST(GridPiece, TheWholeGridAsOnePieceIsTheGridsOwnFile) {
  for (const AxisOrder rule : {AxisOrder::Rows, AxisOrder::Columns}) {
    const StructuredGrid grid = gradedGrid(6, 9, rule);
    // The only block starts at 0, 0 and spans 9 columns and 6 rows, given to the partition as {9,
    // 6} although gradedGrid takes 6 rows first.
    const io::StructuredPiece<2> piece(grid, io::StructuredPartition<2>({9, 6}, 1).block(0));
    const io::StructuredSource<2> whole(grid);
    for (const bool binary : {false, true}) {
      EXPECT_TRUE(vtuOf(piece, binary) == vtuOf(whole, binary))
          << (rule == AxisOrder::Rows ? "rows" : "columns") << (binary ? " binary" : " ASCII");
    }
  }
}

// The VTU writer's node and element arrays are the piece's global numbers, not its own.
TEST(GridPiece, TheVtuArraysHoldTheGlobalNumbers) {
  const StructuredGrid grid = gradedGrid(3, 4, AxisOrder::Columns);
  // The block starts at column 2, row 1 and is 2 x 2 elements, so it has 9 nodes. Its first node
  // is 1 + 1 + 4 * 2 = 10 and its first element 1 + 4 * 1 + 2 = 7. The two factors of 4 differ in
  // origin: nodes step by the rows + 1 = 4 nodes of a column, elements by the 4 columns of a row.
  const io::StructuredPiece<2> piece(grid, {{2, 1}, {2, 2}});
  const auto text = [&](io::detail::VtuArray array, std::uint64_t count) {
    io::BlockBuffer out;
    // The range starts at 0 here, unlike the node and element numbers of a source, which start at
    // 1. For the connectivity the count is in elements, so 2 gives two lines of four points.
    io::detail::formatVtuValues(piece, array, false, 0, count, out);
    return std::string(out.bytes().data(), out.bytes().size());
  };
  // Node (column, row) of the grid is 1 + row + 4 column; element 1 + 4 row + column.
  EXPECT_EQ(text(io::detail::VtuArray::Node, 9), "10\n11\n12\n14\n15\n16\n18\n19\n20\n");
  EXPECT_EQ(text(io::detail::VtuArray::Element, 4), "7\n8\n11\n12\n");
  // Connectivity counts the piece's own points from 0, y fastest as the rule numbers them: a
  // step of 3 along x.
  EXPECT_EQ(text(io::detail::VtuArray::Connectivity, 2), "0 3 4 1\n3 6 7 4\n");
}

TEST(GridPiece, RefusesABlockOutsideTheGrid) {
  const StructuredGrid grid = gradedGrid(3, 4, AxisOrder::Rows);
  // A block made without values is the empty block at the lower left: every member 0.
  const io::StructuredBlock<2> unset;
  EXPECT_EQ(unset.first[1], 0);
  EXPECT_EQ(unset.count[1], 0);
  EXPECT_EQ(unset.first[0], 0);
  EXPECT_EQ(unset.count[0], 0);
  // Besides the empty block, the cases are 4 rows where there are 3, columns 1 + 4 past the 4
  // there are, a negative first row, no rows, no columns, and a first row of 3 where the last is
  // 2.
  for (const io::StructuredBlock<2>& block :
       {unset, io::StructuredBlock<2>{{0, 0}, {4, 4}}, io::StructuredBlock<2>{{1, 0}, {4, 3}},
        io::StructuredBlock<2>{{0, -1}, {4, 2}}, io::StructuredBlock<2>{{0, 0}, {4, 0}},
        io::StructuredBlock<2>{{0, 0}, {0, 3}}, io::StructuredBlock<2>{{0, 3}, {1, 1}}}) {
    EXPECT_THROW(io::StructuredPiece<2>(grid, block), std::out_of_range)
        << block.first[1] << " + " << block.count[1] << ", " << block.first[0] << " + "
        << block.count[0];
  }
  // The block is given as x then y, but the message names rows first: rows 2 + 2 end at 4, past
  // the grid's 3, while columns 0 + 1 would fit.
  try {
    const io::StructuredPiece<2> piece(grid, {{0, 2}, {1, 2}});
    ADD_FAILURE() << "accepted " << piece.rows() << " rows";
  } catch (const std::out_of_range& error) {
    EXPECT_STREQ(error.what(),
                 "StructuredPiece: rows 2 + 2 and columns 0 + 1 are no block of a 3 x 4 grid");
  }
}

// The last columns of a grid of 2^31 + 3 columns: numbers beyond 32 bits, by closed form.
TEST(GridPiece, GivesGlobalNumbersBeyondThirtyTwoBits) {
  constexpr std::int64_t columns = (std::int64_t{1} << 31) + 3;
  for (const AxisOrder rule : {AxisOrder::Rows, AxisOrder::Columns}) {
    // The spacing is 1, so line k lies at x = k. A double holds these integers exactly, being far
    // below 2^53, which lets the positions be compared with == at the end.
    const StructuredGrid grid(rule, AxisLines::uniform(columns, 0.0, static_cast<double>(columns)),
                              AxisLines::uniform(2, 0.0, 2.0));
    // Only the last two columns are cut out, over both rows, so the vectors below hold 4 elements
    // and 9 nodes however wide the grid is.
    const io::StructuredPiece<2> piece(grid, {{columns - 2, 0}, {2, 2}});
    const std::vector<GlobalNumber> elements = globalElements(piece);
    // Elements run along the rows under both rules, so the expected numbers do not depend on the
    // rule. The first has column columns - 2 counted from 0, hence the number columns - 1; the
    // second row adds columns.
    EXPECT_EQ(elements,
              (std::vector<GlobalNumber>{columns - 1, columns, 2 * columns - 1, 2 * columns}));
    const std::vector<GlobalNumber> nodes = globalNodes(piece);
    std::vector<GlobalNodeArray> corners(elements.size());
    rectmesh::test::elementRows(piece, 1, corners);
    for (std::size_t e = 0; e < elements.size(); ++e) {
      std::vector<GlobalNodeArray> whole(1);
      rectmesh::test::elementRows(grid, elements[e], whole);
      for (std::size_t c = 0; c < 4; ++c) {
        EXPECT_EQ(nodes.at(static_cast<std::size_t>(corners[e].at(c) - 1)), whole[0].at(c));
      }
    }
    // The upper right node comes last in both numberings, so the piece's last node must be the
    // grid's last.
    EXPECT_EQ(nodes.back(), grid.nodeCount());
    // The first is 1 + (columns - 2) by rows, 1 + 3 (columns - 2) by columns.
    EXPECT_GT(nodes.front(), GlobalNumber{1} << (rule == AxisOrder::Rows ? 31U : 32U));
    std::vector<Point> positions(nodes.size());
    rectmesh::test::planePositions(piece, 1, positions);
    EXPECT_EQ(positions.front().x, static_cast<double>(columns - 2));
    EXPECT_EQ(positions.back().x, static_cast<double>(columns));
    EXPECT_EQ(positions.back().y, 2.0);
  }
}

}  // namespace
