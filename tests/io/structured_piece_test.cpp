// The pieces of a grid and of a box: the partition's shape and blocks, and each block as a source
// of its own held against the whole mesh, node by node and element by element, under every axis
// order. One table holds rectangles and boxes; each case runs in its own dimension. Blocks grown
// by ghost layers, and the ghosts a piece marks.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/elements/cell_type.hpp>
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
#include "in_dimension.hpp"

namespace {

using rectmesh::AxisLines;
using rectmesh::AxisOrder;
using rectmesh::axisOrdersOf;
using rectmesh::GlobalNumber;
using rectmesh::Point3;
using rectmesh::StructuredMesh;
using rectmesh::test::inDimension;
namespace io = rectmesh::io;

template <std::size_t D>
using Counts = std::array<std::int64_t, D>;

// A cell's corners: 4 of a quadrilateral, 8 of a hexahedron.
template <std::size_t D>
using Corners = std::array<GlobalNumber, std::size_t{1} << D>;

// The first D values, x first, of a table's row.
template <std::size_t D>
Counts<D> fixed(const std::vector<std::int64_t>& values) {
  Counts<D> counts{};
  std::copy_n(values.begin(), D, counts.begin());
  return counts;
}

std::string joined(const std::vector<std::int64_t>& values) {
  std::string text;
  for (const std::int64_t value : values) {
    text += (text.empty() ? "" : "x") + std::to_string(value);
  }
  return text;
}

bool samePoint(const Point3& a, const Point3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

struct Shape {
  const char* name;
  std::vector<std::int64_t> cells;  // along x, y (and z)
  std::int64_t pieces;
  std::vector<std::int64_t> blocks;  // the partition's blocks along each axis
};

void PrintTo(const Shape& shape, std::ostream* out) {
  *out << shape.name << " " << joined(shape.cells);
}

class Partition : public ::testing::TestWithParam<Shape> {};

template <std::size_t D>
void takesTheLeastCutThatFits(const Shape& shape) {
  const io::StructuredPartition<D> partition(fixed<D>(shape.cells), shape.pieces);
  for (std::size_t a = 0; a < D; ++a) {
    EXPECT_EQ(partition.blocksAlong(a), shape.blocks.at(a)) << "axis " << a;
  }
  EXPECT_EQ(partition.pieces(), shape.pieces);
}

TEST_P(Partition, TakesTheLeastCutThatFits) {
  inDimension(GetParam().cells.size(),
              [&](auto d) { takesTheLeastCutThatFits<decltype(d)::value>(GetParam()); });
}

// Every element in exactly one block; piece k the block (k % across, k / across % up,
// k / (across up)), each within one element of the others along its axis, the wider first, and
// next to the one before it along the axis.
template <std::size_t D>
void coversTheMeshOnce(const Shape& shape) {
  const Counts<D> cells = fixed<D>(shape.cells);
  const Counts<D> blocks = fixed<D>(shape.blocks);
  const io::StructuredPartition<D> partition(cells, shape.pieces);
  // The pieces from one to the next along each axis.
  Counts<D> stride{};
  stride[0] = 1;
  for (std::size_t a = 1; a < D; ++a) {
    stride.at(a) = stride.at(a - 1) * blocks.at(a - 1);
  }
  // Elements as x fastest, then y, then z; a rectangle is one layer.
  const std::int64_t columns = cells[0];
  const std::int64_t rows = cells[1];
  const std::int64_t layers = D == 3 ? cells.back() : 1;
  std::vector<int> owners(static_cast<std::size_t>(layers * rows * columns), 0);
  for (std::int64_t piece = 0; piece < partition.pieces(); ++piece) {
    SCOPED_TRACE("piece " + std::to_string(piece));
    const io::StructuredBlock<D> block = partition.block(piece);
    for (std::size_t a = 0; a < D; ++a) {
      SCOPED_TRACE("axis " + std::to_string(a));
      const std::int64_t index = piece / stride.at(a) % blocks.at(a);
      // The pieces of the same index along an axis lie in the same slab along it.
      const io::StructuredBlock<D> same = partition.block(index * stride.at(a));
      EXPECT_EQ(block.first.at(a), same.first.at(a));
      EXPECT_EQ(block.count.at(a), same.count.at(a));
      EXPECT_GE(block.count.at(a), cells.at(a) / blocks.at(a));
      EXPECT_LE(block.count.at(a), cells.at(a) / blocks.at(a) + 1);
      if (index > 0) {
        const io::StructuredBlock<D> before = partition.block(piece - stride.at(a));
        EXPECT_EQ(block.first.at(a), before.first.at(a) + before.count.at(a));
        EXPECT_LE(block.count.at(a), before.count.at(a));
      }
    }
    const std::int64_t firstLayer = D == 3 ? block.first.back() : 0;
    const std::int64_t blockLayers = D == 3 ? block.count.back() : 1;
    for (std::int64_t layer = firstLayer; layer < firstLayer + blockLayers; ++layer) {
      for (std::int64_t row = block.first[1]; row < block.first[1] + block.count[1]; ++row) {
        for (std::int64_t column = block.first[0]; column < block.first[0] + block.count[0];
             ++column) {
          ++owners.at(static_cast<std::size_t>((layer * rows + row) * columns + column));
        }
      }
    }
  }
  EXPECT_EQ(owners, std::vector<int>(owners.size(), 1));
}

TEST_P(Partition, CoversTheMeshOnceInNearEqualBlocksCountedXFastest) {
  inDimension(GetParam().cells.size(),
              [&](auto d) { coversTheMeshOnce<decltype(d)::value>(GetParam()); });
}

// The box's shapes worked out by trying every factoring into three against the cut area
// (a - 1) R L + (b - 1) C L + (c - 1) C R, ties to the fewest blocks along x, then y.
INSTANTIATE_TEST_SUITE_P(
    Table, Partition,
    ::testing::Values(
        Shape{"OneWhole", {4, 3}, 1, {1, 1}}, Shape{"SquareInFour", {4, 4}, 4, {2, 2}},
        Shape{"WideInFourColumns", {40, 10}, 4, {4, 1}},
        Shape{"TallInFourRows", {10, 40}, 4, {1, 4}}, Shape{"EveryElement", {3, 3}, 9, {3, 3}},
        Shape{"PrimeAlongTheRow", {10, 1}, 7, {7, 1}},
        // A tie between 1 x 2 and 2 x 1 blocks: the fewer columns of blocks.
        Shape{"TieInTwo", {6, 6}, 2, {1, 2}}, Shape{"TieInTwelve", {100, 100}, 12, {3, 4}},
        // 6 rows of blocks do not fit 5 rows; 3 x 2 cuts 17, 2 x 3 cuts 19.
        Shape{"UnevenInSix", {7, 5}, 6, {3, 2}}, Shape{"UnevenBlocks", {17, 11}, 15, {5, 3}},
        Shape{"OneWhole", {5, 4, 3}, 1, {1, 1, 1}}, Shape{"CubeInEight", {4, 4, 4}, 8, {2, 2, 2}},
        Shape{"LongAlongXInFour", {40, 10, 1}, 4, {4, 1, 1}},
        Shape{"LongAlongYInFour", {2, 40, 2}, 4, {1, 4, 1}},
        Shape{"DeepAlongZInThree", {3, 3, 30}, 3, {1, 1, 3}},
        Shape{"EveryElement", {2, 2, 2}, 8, {2, 2, 2}},
        Shape{"PrimeAlongTheRow", {10, 1, 1}, 7, {7, 1, 1}},
        // Three shapes of one cut: the fewest blocks along x, then along y.
        Shape{"TieInTwo", {6, 6, 6}, 2, {1, 1, 2}},
        Shape{"TieInTwelve", {12, 12, 12}, 12, {2, 2, 3}},
        // 4 blocks along no axis fit 3 elements: 2 x 2 across two axes, a tie.
        Shape{"FourInASmallCube", {3, 3, 3}, 4, {1, 2, 2}},
        Shape{"UnevenInSix", {11, 7, 5}, 6, {3, 2, 1}},
        Shape{"UnevenInThirty", {11, 7, 5}, 30, {5, 3, 2}},
        Shape{"UnevenInTwentyFour", {9, 6, 4}, 24, {4, 3, 2}}),
    [](const ::testing::TestParamInfo<Shape>& param) {
      return (param.param.cells.size() == 2 ? "Grid" : "Box") + std::string(param.param.name);
    });

struct Refused {
  std::vector<std::int64_t> cells;
  std::int64_t pieces;
  const char* message;
};

template <std::size_t D>
void refuses(const Refused& refused) {
  try {
    static_cast<void>(io::StructuredPartition<D>(fixed<D>(refused.cells), refused.pieces));
    ADD_FAILURE() << refused.message << ": accepted";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), refused.message);
  }
}

// A square of 4 pieces, a cube of 8: no piece -1 or 2^D.
template <std::size_t D>
void refusesAPieceOutside() {
  Counts<D> cells{};
  cells.fill(4);
  const io::StructuredPartition<D> partition(cells, std::int64_t{1} << D);
  EXPECT_THROW(static_cast<void>(partition.block(std::int64_t{1} << D)), std::out_of_range);
  EXPECT_THROW(static_cast<void>(partition.block(-1)), std::out_of_range);
}

TEST(Partition, RefusesWhatNoShapeFits) {
  constexpr std::int64_t big = std::int64_t{1} << 32;
  for (const Refused& refused : std::initializer_list<Refused>{
           {{3, 3}, 7, "GridPartition: 7 pieces are no columns and rows of blocks of a 3 x 3 grid"},
           {{3, 3},
            10,
            "GridPartition: 10 pieces are no columns and rows of blocks of a 3 x 3 grid"},
           {{2, 2}, 3, "GridPartition: 3 pieces are no columns and rows of blocks of a 2 x 2 grid"},
           {{3, 3}, 0, "GridPartition: 0 pieces of a 3 x 3 grid: every count must be at least 1"},
           {{3, 0}, 1, "GridPartition: 1 pieces of a 0 x 3 grid: every count must be at least 1"},
           {{2, 2, 2},
            5,
            "BoxPartition: 5 pieces are no blocks along x, y and z of a box of 2 layers, 2 "
            "rows and 2 columns"},
           {{2, 3, 4},
            25,
            "BoxPartition: 25 pieces are no blocks along x, y and z of a box of 4 layers, 3 "
            "rows and 2 columns"},
           {{2, 2, 2},
            0,
            "BoxPartition: 0 pieces of a box of 2 layers, 2 rows and 2 columns: every count "
            "must be at least 1"},
           {{2, 0, 2},
            1,
            "BoxPartition: 1 pieces of a box of 2 layers, 0 rows and 2 columns: every count "
            "must be at least 1"},
           {{2, big, big},
            1,
            "BoxPartition: the elements of a box of 4294967296 layers, 4294967296 rows and 2 "
            "columns do not fit a 64-bit number"}}) {
    inDimension(refused.cells.size(), [&](auto d) { refuses<decltype(d)::value>(refused); });
  }
  refusesAPieceOutside<2>();
  refusesAPieceOutside<3>();
}

// A mesh of unequal cells, so that no two nodes share a position by accident.
struct Ghosted {
  const char* name;
  std::vector<std::int64_t> cells;
  std::int64_t pieces;
  std::int64_t piece;
  std::int64_t layers;
  std::vector<std::int64_t> first;  // of the grown block, along x, y (and z)
  std::vector<std::int64_t> count;
};

template <std::size_t D>
void growsTheBlock(const Ghosted& ghosted) {
  const io::StructuredPartition<D> partition(fixed<D>(ghosted.cells), ghosted.pieces);
  const io::StructuredBlock<D> grown = partition.ghostedBlock(ghosted.piece, ghosted.layers);
  EXPECT_EQ(grown.first, fixed<D>(ghosted.first)) << ghosted.name;
  EXPECT_EQ(grown.count, fixed<D>(ghosted.count)) << ghosted.name;
}

// Each block grown by the layers on every side, up to the mesh's ends.
TEST(Partition, GrowsABlockByItsGhostLayersWithinTheMesh) {
  // 10 columns in 7 blocks: 2, 2, 2, 1, 1, 1, 1 wide, from 0, 2, 4, 6, 7, 8 and 9.
  for (const Ghosted& ghosted : std::initializer_list<Ghosted>{
           {"FirstOfARow", {10, 1}, 7, 0, 2, {0, 0}, {4, 1}},
           {"InsideARow", {10, 1}, 7, 3, 2, {4, 0}, {5, 1}},
           {"LastOfARow", {10, 1}, 7, 6, 2, {7, 0}, {3, 1}},
           {"NoLayers", {10, 1}, 7, 2, 0, {4, 0}, {2, 1}},
           {"BeyondTheMesh", {4, 4}, 4, 3, 1024, {0, 0}, {4, 4}},
           {"CornerOfACube", {4, 4, 4}, 8, 0, 1, {0, 0, 0}, {3, 3, 3}},
           {"FarCornerOfACube", {4, 4, 4}, 8, 7, 1, {1, 1, 1}, {3, 3, 3}},
           // 3 blocks along z of 2 layers each, the middle one grown across both others.
           {"MiddleOfADeepBox", {2, 3, 6}, 3, 1, 2, {0, 0, 0}, {2, 3, 6}}}) {
    inDimension(ghosted.cells.size(), [&](auto d) { growsTheBlock<decltype(d)::value>(ghosted); });
  }
  const io::StructuredPartition<2> partition({4, 4}, 4);
  EXPECT_THROW(static_cast<void>(partition.ghostedBlock(4, 1)), std::out_of_range);
  try {
    static_cast<void>(partition.ghostedBlock(0, -1));
    ADD_FAILURE() << "-1 layers accepted";
  } catch (const std::invalid_argument& error) {
    EXPECT_STREQ(error.what(), "GridPartition::ghostedBlock: -1 ghost layers are below 0");
  }
}

template <std::size_t D>
StructuredMesh<D> gradedMesh(AxisOrder order, const Counts<D>& cells) {
  if constexpr (D == 2) {
    return {order, AxisLines::graded(cells[0], -1.0, 2.0, 1.13),
            AxisLines::graded(cells[1], 0.5, 3.0, 0.9)};
  } else {
    return {order, AxisLines::graded(cells[0], -1.0, 2.0, 1.13),
            AxisLines::graded(cells[1], 0.5, 3.0, 0.9),
            AxisLines::graded(cells[2], -2.0, -0.5, 1.21)};
  }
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

// A cut under one of the axis orders of its dimension.
struct Cut {
  std::vector<std::int64_t> cells;  // along x, y (and z)
  std::int64_t pieces;
  AxisOrder order;
};

void PrintTo(const Cut& cut, std::ostream* out) {
  *out << joined(cut.cells) << " in " << cut.pieces << " by " << rectmesh::axisOrderName(cut.order);
}

class Pieces : public ::testing::TestWithParam<Cut> {};

// Each piece's cells, translated by its node numbers, are the mesh's cells of the same numbers,
// its nodes lie where the mesh's of the same numbers do, bit for bit, and together the pieces
// hold every element once and every node.
template <std::size_t D>
void areTheMeshsElementsAndNodes(const Cut& cut) {
  const StructuredMesh<D> mesh = gradedMesh<D>(cut.order, fixed<D>(cut.cells));
  const io::StructuredPartition<D> partition(fixed<D>(cut.cells), cut.pieces);
  std::multiset<GlobalNumber> elementsSeen;
  std::set<GlobalNumber> nodesSeen;
  for (std::int64_t k = 0; k < partition.pieces(); ++k) {
    SCOPED_TRACE("piece " + std::to_string(k));
    const io::StructuredBlock<D> block = partition.block(k);
    const io::StructuredPiece<D> piece(mesh, block);
    ASSERT_EQ(piece.cellType(), StructuredMesh<D>::defaultCellType);
    ASSERT_EQ(piece.layers(), D == 3 ? block.count.back() : 1);
    ASSERT_EQ(piece.rows(), block.count[1]);
    ASSERT_EQ(piece.columns(), block.count[0]);
    GlobalNumber nodeCount = 1;
    for (const std::int64_t count : block.count) {
      nodeCount *= count + 1;
    }
    ASSERT_EQ(piece.nodeCount(), nodeCount);
    EXPECT_FALSE(piece.hasSides());
    EXPECT_TRUE(piece.isPiece());
    const std::vector<GlobalNumber> nodes = globalNodes(piece);
    const std::vector<GlobalNumber> elements = globalElements(piece);
    std::vector<Corners<D>> corners(elements.size());
    rectmesh::test::elementRows(piece, 1, corners);
    for (std::size_t e = 0; e < elements.size(); ++e) {
      std::vector<Corners<D>> whole(1);
      rectmesh::test::elementRows(mesh, elements[e], whole);
      Corners<D> translated{};
      for (std::size_t c = 0; c < translated.size(); ++c) {
        translated.at(c) = nodes.at(static_cast<std::size_t>(corners[e].at(c) - 1));
      }
      EXPECT_EQ(translated, whole[0]) << "element " << e + 1 << " (" << elements[e] << ")";
    }
    std::vector<Point3> positions(nodes.size());
    piece.nodePositions(1, positions);
    for (std::size_t n = 0; n < nodes.size(); ++n) {
      std::vector<Point3> at(1);
      mesh.nodePositions(nodes[n], at);
      EXPECT_TRUE(samePoint(positions[n], at[0])) << "node " << n + 1 << " (" << nodes[n] << ")";
    }
    // The piece numbers its nodes by the mesh's order and its elements x fastest: both run in
    // the order of the mesh's numbers.
    EXPECT_TRUE(std::is_sorted(nodes.begin(), nodes.end()) &&
                std::adjacent_find(nodes.begin(), nodes.end()) == nodes.end());
    EXPECT_TRUE(std::is_sorted(elements.begin(), elements.end()) &&
                std::adjacent_find(elements.begin(), elements.end()) == elements.end());
    elementsSeen.insert(elements.begin(), elements.end());
    nodesSeen.insert(nodes.begin(), nodes.end());
  }
  EXPECT_EQ(elementsSeen.size(), static_cast<std::size_t>(mesh.elementCount()));
  EXPECT_EQ(std::set<GlobalNumber>(elementsSeen.begin(), elementsSeen.end()).size(),
            elementsSeen.size());
  EXPECT_EQ(nodesSeen.size(), static_cast<std::size_t>(mesh.nodeCount()));
}

TEST_P(Pieces, AreTheMeshsElementsAndNodesByTheirGlobalNumbers) {
  inDimension(GetParam().cells.size(),
              [&](auto d) { areTheMeshsElementsAndNodes<decltype(d)::value>(GetParam()); });
}

// A block read in pieces of any length, from anywhere, is the block read whole: runs broken
// within a line of the fast axis and across lines and planes.
template <std::size_t D>
void giveTheSameValuesInBlocksOfAnyLength(const Cut& cut) {
  const StructuredMesh<D> mesh = gradedMesh<D>(cut.order, fixed<D>(cut.cells));
  const io::StructuredPartition<D> partition(fixed<D>(cut.cells), cut.pieces);
  const io::StructuredPiece<D> piece(mesh, partition.block(partition.pieces() - 1));
  const std::vector<GlobalNumber> nodes = globalNodes(piece);
  const std::vector<GlobalNumber> elements = globalElements(piece);
  std::vector<Corners<D>> corners(elements.size());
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
      std::vector<Corners<D>> someCorners(count);
      rectmesh::test::elementRows(piece, static_cast<GlobalNumber>(first) + 1, someCorners);
      for (std::size_t k = 0; k < count; ++k) {
        ASSERT_EQ(someElements[k], elements[first + k]) << length << " from " << first;
        ASSERT_EQ(someCorners[k], corners[first + k]) << length << " from " << first;
      }
    }
  }
}

TEST_P(Pieces, GiveTheSameValuesInBlocksOfAnyLength) {
  inDimension(GetParam().cells.size(), [&](auto d) {
    giveTheSameValuesInBlocksOfAnyLength<decltype(d)::value>(GetParam());
  });
}

// Each cut (cells along x, y and z if any, and pieces) under every order of its dimension.
std::vector<Cut> everyOrder(
    std::initializer_list<std::pair<std::vector<std::int64_t>, std::int64_t>> cuts) {
  std::vector<Cut> all;
  for (const auto& [cells, pieces] : cuts) {
    for (const AxisOrder order : axisOrdersOf(static_cast<int>(cells.size()))) {
      all.push_back({cells, pieces, order});
    }
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Table, Pieces,
                         ::testing::ValuesIn(everyOrder({{{4, 4}, 4},
                                                         {{17, 11}, 15},
                                                         {{7, 5}, 6},
                                                         {{10, 1}, 7},
                                                         {{2, 9}, 3},
                                                         {{3, 3}, 9},
                                                         {{4, 4, 4}, 8},
                                                         {{7, 5, 3}, 6},
                                                         {{11, 7, 5}, 30},
                                                         {{10, 1, 1}, 7},
                                                         {{3, 2, 6}, 3},
                                                         {{2, 2, 2}, 8}})));

std::string vtuOf(const io::MeshSource& source, bool binary) {
  std::ostringstream out;
  io::StreamSink sink(out, "test");
  io::writeVtu(sink, source, {.binary = binary, .progress = {}, .threads = 1});
  return std::move(out).str();
}

// The one piece of a mesh is the mesh: the same file, ASCII and binary, under every order.
template <std::size_t D>
void theWholeMeshAsOnePieceIsItsOwnFile(const Counts<D>& cells) {
  for (const AxisOrder order : axisOrdersOf(D)) {
    const StructuredMesh<D> mesh = gradedMesh<D>(order, cells);
    const io::StructuredPiece<D> piece(mesh, io::StructuredPartition<D>(cells, 1).block(0));
    const io::StructuredSource<D> whole(mesh);
    for (const bool binary : {false, true}) {
      EXPECT_TRUE(vtuOf(piece, binary) == vtuOf(whole, binary))
          << rectmesh::axisOrderName(order) << (binary ? " binary" : " ASCII");
    }
  }
}

TEST(StructuredPiece, TheWholeMeshAsOnePieceIsTheMeshsOwnFile) {
  theWholeMeshAsOnePieceIsItsOwnFile<2>({9, 6});
  theWholeMeshAsOnePieceIsItsOwnFile<3>({5, 4, 3});
}

// The VTU writer's node, element and connectivity arrays of piece, two cells of connectivity.
template <std::size_t D>
void expectVtuArrays(const io::StructuredPiece<D>& piece, const std::vector<int>& nodes,
                     const std::string& elements, const std::string& connectivity) {
  const auto text = [&](io::detail::VtuArray array, std::uint64_t count) {
    io::BlockBuffer out;
    io::detail::formatVtuValues(piece, array, false, 0, count, out);
    return std::string(out.bytes().data(), out.bytes().size());
  };
  std::string nodeLines;
  for (const int node : nodes) {
    nodeLines += std::to_string(node) + "\n";
  }
  EXPECT_EQ(text(io::detail::VtuArray::Node, nodes.size()), nodeLines);
  EXPECT_EQ(text(io::detail::VtuArray::Element, 4), elements);
  EXPECT_EQ(text(io::detail::VtuArray::Connectivity, 2), connectivity);
}

// The VTU writer's node and element arrays are the piece's numbers in the mesh, not its own, and
// its connectivity counts the piece's own points in the mesh's order.
TEST(StructuredPiece, TheVtuArraysHoldTheGlobalNumbers) {
  // Node (column, row) of the grid is 1 + row + 4 column; element 1 + 4 row + column.
  // Connectivity counts the piece's own points from 0, y fastest as the rule numbers them: a
  // step of 3 along x.
  const StructuredMesh<2> grid = gradedMesh<2>(AxisOrder::Columns, {4, 3});
  expectVtuArrays(io::StructuredPiece<2>(grid, {{2, 1}, {2, 2}}),
                  {10, 11, 12, 14, 15, 16, 18, 19, 20}, "7\n8\n11\n12\n", "0 3 4 1\n3 6 7 4\n");
  // 3 columns, 2 rows, 2 layers, z fastest, then x: node (i, j, k) is 1 + k + 3 i + 12 j.
  // Element (i, j, k) is 1 + i + 3 j + 6 k. The piece's points: 3 along z, then 3 along x, then
  // 2 along y.
  const StructuredMesh<3> box = gradedMesh<3>(AxisOrder::Zxy, {3, 2, 2});
  expectVtuArrays(io::StructuredPiece<3>(box, {{1, 1, 0}, {2, 1, 2}}),
                  {16, 17, 18, 19, 20, 21, 22, 23, 24, 28, 29, 30, 31, 32, 33, 34, 35, 36},
                  "5\n6\n11\n12\n", "0 3 12 9 1 4 13 10\n3 6 15 12 4 7 16 13\n");
}

// The marks piece's VTU gives its cells: a line each, and a byte each, read whole and from each
// cell on.
std::string ghostMarks(const io::MeshSource& piece) {
  const auto count = static_cast<std::uint64_t>(piece.elementCount());
  io::BlockBuffer text;
  io::detail::formatVtuValues(piece, io::detail::VtuArray::Ghost, false, 0, count, text);
  io::BlockBuffer raw;
  io::detail::formatVtuValues(piece, io::detail::VtuArray::Ghost, true, 0, count, raw);
  std::string marks;
  for (const char byte : raw.bytes()) {
    marks += static_cast<char>('0' + byte);
  }
  std::string lines;
  for (const char mark : marks) {
    lines += std::string(1, mark) + "\n";
  }
  EXPECT_EQ(std::string(text.bytes().data(), text.bytes().size()), lines);
  for (std::uint64_t first = 1; first < count; ++first) {
    io::BlockBuffer rest;
    io::detail::formatVtuValues(piece, io::detail::VtuArray::Ghost, true, first, count - first,
                                rest);
    std::string restMarks;
    for (const char byte : rest.bytes()) {
      restMarks += static_cast<char>('0' + byte);
    }
    EXPECT_EQ(restMarks, marks.substr(first)) << "from cell " << first;
  }
  return marks;
}

// A piece grown around the block it owns marks the cells outside that block, cell by cell in
// its own order (x fastest), every cell of a grid box alike.
TEST(StructuredPiece, MarksTheCellsOutsideItsOwnBlockAsGhosts) {
  // 3 x 3 boxes of a 4 x 3 grid, its own the two boxes right of the middle one's left.
  const StructuredMesh<2> grid = gradedMesh<2>(AxisOrder::Columns, {4, 3});
  const io::StructuredPiece<2> quads(grid, {{0, 0}, {3, 3}}, {{1, 1}, {2, 1}});
  EXPECT_TRUE(quads.hasGhostElements());
  EXPECT_EQ(ghostMarks(quads),
            "111"
            "100"
            "111");
  const StructuredMesh<2> triangles(
      AxisOrder::Rows, {AxisLines::uniform(4, 0.0, 1.0), AxisLines::uniform(3, 0.0, 1.0)},
      rectmesh::CellType::Triangle);
  EXPECT_EQ(ghostMarks(io::StructuredPiece<2>(triangles, {{1, 0}, {3, 2}}, {{1, 1}, {1, 1}})),
            "111111"
            "001111");
  // All 2 x 2 x 2 boxes, its own those at x 1 and z 1: six tetrahedra a box.
  const AxisLines two = AxisLines::uniform(2, 0.0, 1.0);
  const StructuredMesh<3> tetra(AxisOrder::Zyx, {two, two, two}, rectmesh::CellType::Tetra);
  EXPECT_EQ(
      ghostMarks(io::StructuredPiece<3>(tetra, {{0, 0, 0}, {2, 2, 2}}, {{1, 0, 1}, {1, 2, 1}})),
      "111111111111111111111111"
      "111111000000111111000000");
  // Its own block the whole piece: marked, every mark 0.
  const io::StructuredPiece<2> whole(grid, {{0, 0}, {4, 3}}, {{0, 0}, {4, 3}});
  EXPECT_TRUE(whole.hasGhostElements());
  EXPECT_EQ(ghostMarks(whole), std::string(12, '0'));
  // A piece of no ghost layers marks none, and its VTU has no such array.
  const io::StructuredPiece<2> plain(grid, {{0, 0}, {3, 3}});
  EXPECT_FALSE(plain.hasGhostElements());
  std::ostringstream out;
  io::StreamSink sink(out, "test");
  io::writeVtu(sink, plain);
  EXPECT_EQ(out.str().find("vtkGhostType"), std::string::npos);
  try {
    const io::StructuredPiece<2> outside(grid, {{0, 0}, {3, 3}}, {{1, 1}, {3, 1}});
    ADD_FAILURE() << "accepted an owned block beyond the piece";
  } catch (const std::out_of_range& error) {
    EXPECT_STREQ(error.what(),
                 "StructuredPiece: the owned rows 1 + 1 and columns 1 + 3 are not within the "
                 "piece's rows 0 + 3 and columns 0 + 3");
  }
  EXPECT_THROW(io::StructuredPiece<2>(grid, {{0, 0}, {3, 3}}, {{0, 0}, {5, 1}}), std::out_of_range);
}

template <std::size_t D>
std::string blockText(const io::StructuredBlock<D>& block) {
  std::string text;
  for (std::size_t a = 0; a < D; ++a) {
    text += (a == 0 ? "" : ", ") + std::to_string(block.first.at(a)) + " + " +
            std::to_string(block.count.at(a));
  }
  return text;
}

// The blocks outside mesh refused, and the message for refused.
template <std::size_t D>
void refusesBlocksOutside(const StructuredMesh<D>& mesh,
                          std::initializer_list<io::StructuredBlock<D>> outside,
                          const io::StructuredBlock<D>& refused, const char* message) {
  // A block made without values is the empty block at the lowest corner: every member 0.
  const io::StructuredBlock<D> unset;
  for (std::size_t a = 0; a < D; ++a) {
    EXPECT_EQ(unset.first.at(a), 0);
    EXPECT_EQ(unset.count.at(a), 0);
  }
  EXPECT_THROW(io::StructuredPiece<D>(mesh, unset), std::out_of_range);
  for (const io::StructuredBlock<D>& block : outside) {
    EXPECT_THROW(io::StructuredPiece<D>(mesh, block), std::out_of_range) << blockText(block);
  }
  try {
    const io::StructuredPiece<D> piece(mesh, refused);
    ADD_FAILURE() << "accepted " << piece.rows() << " rows";
  } catch (const std::out_of_range& error) {
    EXPECT_STREQ(error.what(), message);
  }
}

TEST(StructuredPiece, RefusesABlockOutsideTheMesh) {
  refusesBlocksOutside<2>(
      gradedMesh<2>(AxisOrder::Rows, {4, 3}),
      {{{0, 0}, {4, 4}},
       {{1, 0}, {4, 3}},
       {{0, -1}, {4, 2}},
       {{0, 0}, {4, 0}},
       {{0, 0}, {0, 3}},
       {{0, 3}, {1, 1}}},
      {{0, 2}, {1, 2}},
      "StructuredPiece: rows 2 + 2 and columns 0 + 1 are no block of a 3 x 4 grid");
  refusesBlocksOutside<3>(gradedMesh<3>(AxisOrder::Xyz, {4, 3, 2}),
                          {{{1, 0, 0}, {4, 3, 2}},
                           {{0, 1, 0}, {4, 3, 2}},
                           {{0, 0, 1}, {4, 3, 2}},
                           {{0, 0, -1}, {4, 3, 2}},
                           {{0, 0, 0}, {4, 3, 0}},
                           {{0, 0, 0}, {4, 0, 2}},
                           {{0, 0, 0}, {0, 3, 2}},
                           {{0, 0, 2}, {1, 1, 1}}},
                          {{0, 2, 1}, {1, 2, 1}},
                          "StructuredPiece: layers 1 + 1, rows 2 + 2 and columns 0 + 1 are no "
                          "block of a box of 2 layers, 3 rows and 4 columns");
}

// The last two columns of a mesh of 2^31 + 3 columns and two cells along its last axis (a box
// one row deep), block, under order: numbers beyond 32 bits, by closed form. The first node's
// number passes 2^shift; the last lies at last.
template <std::size_t D>
void givesGlobalNumbersBeyondThirtyTwoBits(const StructuredMesh<D>& mesh,
                                           const io::StructuredBlock<D>& block, unsigned shift,
                                           const Point3& last) {
  const std::int64_t columns = mesh.columns();
  const io::StructuredPiece<D> piece(mesh, block);
  const std::vector<GlobalNumber> elements = globalElements(piece);
  EXPECT_EQ(elements,
            (std::vector<GlobalNumber>{columns - 1, columns, 2 * columns - 1, 2 * columns}));
  const std::vector<GlobalNumber> nodes = globalNodes(piece);
  std::vector<Corners<D>> corners(elements.size());
  rectmesh::test::elementRows(piece, 1, corners);
  for (std::size_t e = 0; e < elements.size(); ++e) {
    std::vector<Corners<D>> whole(1);
    rectmesh::test::elementRows(mesh, elements[e], whole);
    for (std::size_t c = 0; c < whole[0].size(); ++c) {
      EXPECT_EQ(nodes.at(static_cast<std::size_t>(corners[e].at(c) - 1)), whole[0].at(c));
    }
  }
  EXPECT_EQ(nodes.back(), mesh.nodeCount());
  EXPECT_GT(nodes.front(), GlobalNumber{1} << shift);
  std::vector<Point3> positions(nodes.size());
  piece.nodePositions(1, positions);
  EXPECT_EQ(positions.front().x, static_cast<double>(columns - 2));
  EXPECT_TRUE(samePoint(positions.back(), last));
}

// Under the grid's two rules, and the box's orders with x fastest and with x slowest.
TEST(StructuredPiece, GivesGlobalNumbersBeyondThirtyTwoBits) {
  constexpr std::int64_t columns = (std::int64_t{1} << 31) + 3;
  const AxisLines along = AxisLines::uniform(columns, 0.0, static_cast<double>(columns));
  const Point3 last{static_cast<double>(columns), 2.0, 0.0};
  // The first is 1 + (columns - 2) by rows, 1 + 3 (columns - 2) by columns.
  for (const auto& [rule, shift] :
       {std::pair{AxisOrder::Rows, 31U}, std::pair{AxisOrder::Columns, 32U}}) {
    SCOPED_TRACE(std::string(rectmesh::axisOrderName(rule)));
    givesGlobalNumbersBeyondThirtyTwoBits<2>({rule, along, AxisLines::uniform(2, 0.0, 2.0)},
                                             {{columns - 2, 0}, {2, 2}}, shift, last);
  }
  for (const AxisOrder order : {AxisOrder::Xyz, AxisOrder::Zyx}) {
    SCOPED_TRACE(std::string(rectmesh::axisOrderName(order)));
    givesGlobalNumbersBeyondThirtyTwoBits<3>(
        {order, along, AxisLines::uniform(1, 0.0, 1.0), AxisLines::uniform(2, 0.0, 2.0)},
        {{columns - 2, 0, 0}, {2, 1, 2}}, 31U, {static_cast<double>(columns), 1.0, 2.0});
  }
}

}  // namespace
