// The Gmsh writers (MSH 4.1 ASCII and binary, MSH 2.2) read through MeshSource: the same bytes
// from a grid described and from its mesh stored, 64-bit tags where 32 bits end, the entities'
// boxes, and what each version refuses.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <rectmesh/io/formats/gmsh2_writer.hpp>
#include <rectmesh/io/formats/gmsh_groups.hpp>
#include <rectmesh/io/formats/gmsh_writer.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/pipeline/block_buffer.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

#include "sample_meshes.hpp"
#include "stored_grid.hpp"

namespace {

namespace io = rectmesh::io;
namespace gmsh = rectmesh::io::gmsh;
using rectmesh::AxisLines;
using rectmesh::AxisOrder;
using rectmesh::Side;
using rectmesh::StructuredGrid;
using rectmesh::testing::bytesWritten;

enum class Version { Msh41, Msh41Binary, Msh22 };

const char* versionName(Version version) {
  switch (version) {
    case Version::Msh41:
      return "msh41";
    case Version::Msh41Binary:
      return "msh41_binary";
    case Version::Msh22:
      return "msh22";
  }
  return "?";
}

std::string written(Version version, const io::MeshSource& source) {
  return bytesWritten([&](io::BlockSink& sink) {
    if (version == Version::Msh22) {
      io::writeGmsh2(sink, source);
    } else {
      io::writeGmsh(sink, source, {.binary = version == Version::Msh41Binary, .progress = {}});
    }
  });
}

// Lines of every kind: uniform, graded both ways, stored one by one.
enum class Lines { Uniform, Graded, Explicit };

AxisLines linesOf(Lines kind, std::int64_t cells, double lower, double upper) {
  switch (kind) {
    case Lines::Uniform:
      return AxisLines::uniform(cells, lower, upper);
    case Lines::Graded:
      return AxisLines::graded(cells, lower, upper, lower < 0 ? 1.3 : 0.7);
    case Lines::Explicit:
      break;
  }
  std::vector<double> lines;
  for (std::int64_t k = 0; k <= cells; ++k) {
    const auto at = static_cast<double>(k);
    lines.push_back(lower + 0.1 * at + 0.01 * at * at);
  }
  return AxisLines::explicitLines(std::move(lines));
}

struct Shape {
  std::int64_t rows;
  std::int64_t columns;
  AxisOrder rule;
  Lines lines;
};

class GridOrStored : public ::testing::TestWithParam<std::tuple<Shape, Version>> {};

TEST_P(GridOrStored, WriteTheSameBytes) {
  const auto& [shape, version] = GetParam();
  const StructuredGrid grid(shape.rule, linesOf(shape.lines, shape.columns, -1.25, 2.5),
                            linesOf(shape.lines, shape.rows, 0.5, 3.0));
  const rectmesh::testing::StoredGrid stored(grid);
  const io::StructuredSource<2> described(grid);
  const io::MeshDataSource materialized(
      stored.data(), version == Version::Msh22 ? io::Format::Msh2 : io::Format::Msh);
  const std::string fromGrid = written(version, described);
  EXPECT_EQ(fromGrid, written(version, materialized));
  // Neither is trivially empty: the file holds every element.
  EXPECT_GT(fromGrid.size(), static_cast<std::size_t>(20 * grid.elementCount()));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, GridOrStored,
    ::testing::Combine(::testing::Values(Shape{1, 1, AxisOrder::Rows, Lines::Uniform},
                                         Shape{3, 1, AxisOrder::Columns, Lines::Uniform},
                                         Shape{1, 4, AxisOrder::Rows, Lines::Graded},
                                         Shape{2, 3, AxisOrder::Rows, Lines::Explicit},
                                         Shape{7, 5, AxisOrder::Columns, Lines::Graded},
                                         Shape{5, 9, AxisOrder::Columns, Lines::Explicit},
                                         Shape{64, 80, AxisOrder::Rows, Lines::Graded}),
                       ::testing::Values(Version::Msh41, Version::Msh41Binary, Version::Msh22)),
    [](const ::testing::TestParamInfo<std::tuple<Shape, Version>>& param) {
      const Shape& shape = std::get<0>(param.param);
      return std::to_string(shape.rows) + "x" + std::to_string(shape.columns) + "_" +
             (shape.rule == AxisOrder::Rows ? "rows" : "columns") + "_" +
             versionName(std::get<1>(param.param));
    });

// A stored mesh's boxes come from its positions: an inner node moved out of the rectangle widens
// the surface's box and leaves the curves' alone.
TEST(GmshEntities, BoxTheStoredPositions) {
  rectmesh::testing::SampleMesh sample = rectmesh::testing::makeSampleMesh("2x3");
  sample.positions[5] = {-1.0, 2.0};  // node 6, inside the 2 x 3 mesh
  const io::MeshDataSource source(sample.data(), io::Format::Msh);
  const std::string text = written(Version::Msh41, source);
  EXPECT_NE(text.find("$Entities\n0 4 1 0\n1 0 0 0 1.5 0 0 1 1 0\n2 1.5 0 0 1.5 1 0 1 2 0\n"
                      "3 0 1 0 1.5 1 0 1 3 0\n4 0 0 0 0 1 0 1 4 0\n"
                      "5 -1 0 0 1.5 2 0 1 5 4 1 2 3 4\n$EndEntities\n"),
            std::string::npos)
      << text;
}

// A grid of rows × columns unit cells from 0, numbered by rows, whose numbers are worked out here
// apart from the grid's own.
struct UnitGrid {
  std::int64_t rows;
  std::int64_t columns;

  [[nodiscard]] StructuredGrid grid() const {
    return {AxisOrder::Rows, AxisLines::uniform(columns, 0.0, static_cast<double>(columns)),
            AxisLines::uniform(rows, 0.0, static_cast<double>(rows))};
  }
  // The corners of element (from 1), counter-clockwise from the lower left.
  [[nodiscard]] std::array<std::int64_t, 4> corners(std::int64_t element) const {
    const std::int64_t lowerLeft =
        (element - 1) / columns * (columns + 1) + (element - 1) % columns + 1;
    return {lowerLeft, lowerLeft + 1, lowerLeft + columns + 2, lowerLeft + columns + 1};
  }
  // "x y 0" of node (from 1).
  [[nodiscard]] std::string point(std::int64_t node) const {
    return std::to_string((node - 1) % (columns + 1)) + " " +
           std::to_string((node - 1) / (columns + 1)) + " 0";
  }
};

std::string text(const io::BlockBuffer& buffer) {
  return {buffer.bytes().data(), buffer.bytes().size()};
}

// The little-endian 8-byte values of a binary block.
std::vector<std::uint64_t> sizes(const io::BlockBuffer& buffer) {
  const std::span<const char> bytes = buffer.bytes();
  EXPECT_EQ(bytes.size() % 8, 0U);
  std::vector<std::uint64_t> values(bytes.size() / 8);
  for (std::size_t k = 0; k < values.size(); ++k) {
    for (std::size_t b = 8; b-- > 0;) {
      values[k] = (values[k] << 8U) | static_cast<unsigned char>(bytes[8 * k + b]);
    }
  }
  return values;
}

constexpr std::int64_t two31 = std::int64_t{1} << 31;
constexpr std::int64_t two32 = std::int64_t{1} << 32;

// Elements 2^31 - 2 .. 2^31 + 0 and 2^32 - 1 .. 2^32 + 1 of grids that large, a block of three:
// tags and corners past 32 bits, in text and in binary, without writing such a file.
TEST(GmshTags, OfElementsPastThirtyTwoBits) {
  for (const auto& [shape, firstTag] : {std::pair{UnitGrid{46341, 46341}, two31 - 2},
                                        std::pair{UnitGrid{70000, 70000}, two32 - 1}}) {
    const StructuredGrid grid = shape.grid();
    const io::StructuredSource<2> source(grid);
    const auto first = static_cast<std::uint64_t>(firstTag - 1);
    std::string expected;
    std::vector<std::uint64_t> records;
    std::string expected22;
    for (std::int64_t tag = firstTag; tag < firstTag + 3; ++tag) {
      expected += std::to_string(tag);
      expected22 += std::to_string(tag) + " 3 2 5 5";
      records.push_back(static_cast<std::uint64_t>(tag));
      for (const std::int64_t node : shape.corners(tag)) {
        expected += " " + std::to_string(node);
        expected22 += " " + std::to_string(node);
        records.push_back(static_cast<std::uint64_t>(node));
      }
      expected += "\n";
      expected22 += "\n";
    }
    io::BlockBuffer ascii;
    gmsh::putElements(source, first, 3, {}, gmsh::Encoding::Text, ascii);
    EXPECT_EQ(text(ascii), expected);
    io::BlockBuffer binary;
    gmsh::putElements(source, first, 3, {}, gmsh::Encoding::Binary, binary);
    EXPECT_EQ(sizes(binary), records);
    io::BlockBuffer version22;
    gmsh::putElements(source, first, 3, " 3 2 5 5", gmsh::Encoding::Text, version22);
    EXPECT_EQ(text(version22), expected22);
  }
}

// Node tags and positions around 2^31 and 2^32: the tag lines, the points they belong to and the
// 2.2 lines that join them.
TEST(GmshTags, OfNodesPastThirtyTwoBits) {
  const UnitGrid shape{70000, 70000};  // 4.9 x 10^9 nodes
  const StructuredGrid grid = shape.grid();
  const io::StructuredSource<2> source(grid);
  for (const std::int64_t firstTag : {two31 - 1, two32 - 1}) {
    const auto first = static_cast<std::uint64_t>(firstTag - 1);
    std::string tags;
    std::string points;
    std::string numbered;
    std::vector<std::uint64_t> tagRecords;
    for (std::int64_t node = firstTag; node < firstTag + 3; ++node) {
      tags += std::to_string(node) + "\n";
      points += shape.point(node) + "\n";
      numbered += std::to_string(node) + " " + shape.point(node) + "\n";
      tagRecords.push_back(static_cast<std::uint64_t>(node));
    }
    io::BlockBuffer buffer;
    gmsh::putNodeTags(first, 3, gmsh::Encoding::Text, buffer);
    EXPECT_EQ(text(buffer), tags);
    buffer.clear();
    gmsh::putNodeTags(first, 3, gmsh::Encoding::Binary, buffer);
    EXPECT_EQ(sizes(buffer), tagRecords);
    buffer.clear();
    gmsh::putNodeCoordinates(source, first, 3, gmsh::Encoding::Text, buffer);
    EXPECT_EQ(text(buffer), points);
    buffer.clear();
    gmsh::putNumberedNodeLines(source, first, 3, buffer);
    EXPECT_EQ(text(buffer), numbered);
  }
}

// The sides' lines are numbered on after the elements: in a grid of 2^32 - 65536 elements the
// bottom's last edges take the last 32-bit tags and the right side's first ones the next.
TEST(GmshTags, OfEdgesAcrossTwoToTheThirtyTwo) {
  const UnitGrid shape{65536, 65535};
  const StructuredGrid grid = shape.grid();
  const io::StructuredSource<2> source(grid);
  ASSERT_EQ(gmsh::tagBeforeSide(source, io::sideIndex(Side::Right)), two32 - 1);
  constexpr std::uint64_t stride = 65536;  // a node row: columns + 1
  struct Expected {
    Side side;
    std::uint64_t offset;
    std::vector<std::uint64_t> records;  // tag, first node, second node
  };
  const std::vector<Expected> cases{
      {Side::Bottom, 65533, {two32 - 2, 65534, 65535, two32 - 1, 65535, 65536}},
      {Side::Right, 0, {two32, stride, 2 * stride, two32 + 1, 2 * stride, 3 * stride}},
  };
  for (const Expected& each : cases) {
    io::BlockBuffer binary;
    gmsh::putSideFaces(source, io::sideIndex(each.side), each.offset, 2, {}, gmsh::Encoding::Binary,
                       binary);
    EXPECT_EQ(sizes(binary), each.records);
    std::string lines;
    for (std::size_t k = 0; k < each.records.size(); k += 3) {
      lines += std::to_string(each.records[k]) + " 1 2 2 2 " + std::to_string(each.records[k + 1]) +
               " " + std::to_string(each.records[k + 2]) + "\n";
    }
    io::BlockBuffer ascii;
    gmsh::putSideFaces(source, io::sideIndex(each.side), each.offset, 2, " 1 2 2 2",
                       gmsh::Encoding::Text, ascii);
    EXPECT_EQ(text(ascii), lines);
  }
}

// Takes the first block, then stops the writer: what a file of billions of nodes starts with,
// without writing the rest.
class FirstBlock final : public io::BlockSink {
 public:
  struct Stop {};
  void write(std::span<const char> block) override {
    first.assign(block.begin(), block.end());
    ++writes;
    throw Stop{};
  }
  void finish() override {}

  std::string first;
  int writes = 0;
};

struct Refusal {
  std::int64_t rows;
  std::int64_t columns;
  bool refused;
  const char* head;  // what the file's first block holds when it is not refused
};

// MSH 2.2 tags are 32-bit: nodes, or elements with the sides' lines, past 2^31 - 1 are refused
// before a byte is written; MSH 4.1 takes them.
TEST(GmshLimits, TwoPointTwoStopsAtThirtyTwoBits) {
  const std::vector<Refusal> cases{
      {46341, 46340, true, ""},      // 2147534622 nodes
      {1, 1'000'000'000, true, ""},  // 2000000002 nodes, 3000000002 elements and lines
      {1, 715'827'881, false, "$Nodes\n1431655764\n"},  // 2147483645 elements and lines
  };
  for (const Refusal& each : cases) {
    const StructuredGrid grid = UnitGrid{each.rows, each.columns}.grid();
    const io::StructuredSource<2> source(grid);
    FirstBlock sink;
    if (each.refused) {
      EXPECT_THROW(io::writeGmsh2(sink, source), std::length_error);
      EXPECT_EQ(sink.writes, 0);
    } else {
      EXPECT_THROW(io::writeGmsh2(sink, source), FirstBlock::Stop);
      EXPECT_NE(sink.first.find(each.head), std::string::npos) << sink.first;
    }
  }
}

TEST(GmshLimits, FourPointOneCountsPastThirtyTwoBits) {
  const StructuredGrid grid = UnitGrid{70000, 70000}.grid();
  const io::StructuredSource<2> source(grid);
  FirstBlock ascii;
  EXPECT_THROW(io::writeGmsh(ascii, source), FirstBlock::Stop);
  EXPECT_TRUE(ascii.first.ends_with("$Nodes\n1 4900140001 1 4900140001\n2 5 0 4900140001\n"))
      << ascii.first;
  EXPECT_NE(ascii.first.find("5 0 0 0 70000 70000 0 1 5 4 1 2 3 4\n"), std::string::npos);

  FirstBlock binary;
  EXPECT_THROW(io::writeGmsh(binary, source, {.binary = true, .progress = {}}), FirstBlock::Stop);
  // numEntityBlocks, numNodes, minNodeTag, maxNodeTag; entityDim, entityTag, parametric (int);
  // numNodesInBlock.
  constexpr std::size_t tail = 4 * 8 + 3 * 4 + 8;
  ASSERT_GT(binary.first.size(), tail);
  io::BlockBuffer head;
  head.text(std::string_view(binary.first).substr(binary.first.size() - tail, 32));
  EXPECT_EQ(sizes(head), (std::vector<std::uint64_t>{1, 4900140001, 1, 4900140001}));
  // The three ints, little-endian: 2, 5 and 0.
  EXPECT_EQ(binary.first.substr(binary.first.size() - tail + 32, 12),
            std::string("\x02\0\0\0\x05\0\0\0\0\0\0\0", 12));
  head.clear();
  head.text(std::string_view(binary.first).substr(binary.first.size() - 8));
  EXPECT_EQ(sizes(head), (std::vector<std::uint64_t>{4900140001}));
}

}  // namespace
