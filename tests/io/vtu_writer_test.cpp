// The VTU writer through MeshSource: the same bytes from a grid described and the same grid
// stored (and so for the legacy VTK writer, whose point lines share the grid's digits), the
// appended data's layout, and numbers beyond 32 bits a block at a time.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/formats/legacy_vtk_writer.hpp>
#include <rectmesh/io/formats/vtu_arrays.hpp>
#include <rectmesh/io/formats/vtu_writer.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/pipeline/block_buffer.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/node_positions.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>
#include "element_rows.hpp"

namespace {

using rectmesh::AxisLines;
using rectmesh::AxisOrder;
using rectmesh::GlobalNodeArray;
using rectmesh::StructuredGrid;
namespace io = rectmesh::io;
using io::detail::VtuArray;

enum class Lines { Uniform, Graded, Explicit };

// Lines of every kind, with coordinates whose shortest digits differ in length.
AxisLines linesOf(Lines kind, std::int64_t cells) {
  switch (kind) {
    case Lines::Uniform:
      return AxisLines::uniform(cells, -0.3, 1.7);
    case Lines::Graded:
      // Strong grading over few cells, mild over many, which would otherwise be too narrow.
      return AxisLines::graded(cells, 0.1, 2.9, cells > 100 ? 1.0009 : 1.37);
    case Lines::Explicit:
      break;
  }
  std::vector<double> lines;
  double line = -1e-7;
  for (std::int64_t k = 0; k <= cells; ++k) {
    lines.push_back(line);
    line += 0.1 * static_cast<double>(k + 1) + 1.0 / 3.0;
  }
  return AxisLines::explicitLines(lines);
}

enum class Writer { Vtu, LegacyVtk };

std::string written(Writer writer, const io::MeshSource& source, bool binary) {
  std::ostringstream out;
  io::StreamSink sink(out, "test");
  const io::WriteOptions options{.binary = binary, .progress = {}};
  if (writer == Writer::Vtu) {
    io::writeVtu(sink, source, options);
  } else {
    io::writeLegacyVtk(sink, source, options);
  }
  return std::move(out).str();
}

struct Shape {
  const char* name;
  std::int64_t rows;
  std::int64_t columns;
  AxisOrder rule;
  Lines x;
  Lines y;
};

void PrintTo(const Shape& shape, std::ostream* out) { *out << shape.name; }

class VtuFromGridOrStoredMesh : public ::testing::TestWithParam<std::tuple<Shape, Writer, bool>> {};

// A grid described and the same grid stored give the same file: every shape, rule and kind of
// line, of the writers whose point lines take the grid's digits.
TEST_P(VtuFromGridOrStoredMesh, GiveTheSameBytes) {
  const auto& [shape, writer, binary] = GetParam();
  const StructuredGrid grid(shape.rule, linesOf(shape.x, shape.columns),
                            linesOf(shape.y, shape.rows));
  const auto mesh = grid.mesh<rectmesh::QuadCell>();
  const std::vector<rectmesh::Point> positions = rectmesh::nodePositions(mesh, grid.geometry());
  const rectmesh::BoundarySets boundary = rectmesh::boundarySets(mesh);
  const io::MeshData<2> data = io::meshData(mesh, positions, &boundary);
  const io::StructuredSource<2> described(grid);
  const io::MeshDataSource stored(data, writer == Writer::Vtu ? io::Format::Vtu : io::Format::Vtk);
  const std::string fromGrid = written(writer, described, binary);
  EXPECT_EQ(fromGrid, written(writer, stored, binary));
  EXPECT_GT(fromGrid.size(), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, VtuFromGridOrStoredMesh,
    ::testing::Combine(
        ::testing::Values(
            Shape{"one-element", 1, 1, AxisOrder::Rows, Lines::Uniform, Lines::Uniform},
            Shape{"one-row-columns", 1, 9, AxisOrder::Columns, Lines::Graded, Lines::Uniform},
            Shape{"one-column", 7, 1, AxisOrder::Rows, Lines::Explicit, Lines::Graded},
            Shape{"wide-graded", 5, 4200, AxisOrder::Rows, Lines::Graded, Lines::Explicit},
            Shape{"tall-columns", 4200, 3, AxisOrder::Columns, Lines::Explicit, Lines::Graded},
            Shape{"square-rows", 90, 110, AxisOrder::Rows, Lines::Uniform, Lines::Graded},
            Shape{"square-columns", 110, 90, AxisOrder::Columns, Lines::Graded, Lines::Explicit}),
        ::testing::Values(Writer::Vtu, Writer::LegacyVtk), ::testing::Bool()));

// The appended data of a binary file against its XML: each array's offset points at its UInt64
// size header, the arrays fill the data end to end, and their records are the mesh's.
TEST(VtuAppendedData, OffsetsAndSizesDescribeTheRecords) {
  const StructuredGrid grid(AxisOrder::Columns, linesOf(Lines::Graded, 5),
                            linesOf(Lines::Uniform, 3));
  const io::StructuredSource<2> source(grid);
  const std::string file = written(Writer::Vtu, source, true);
  const std::string start = "<AppendedData encoding=\"raw\">\n   _";
  const std::size_t data = file.find(start) + start.size();
  const std::size_t end = file.rfind("\n  </AppendedData>\n</VTKFile>\n");
  ASSERT_NE(file.find(start), std::string::npos);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(file.find("format=\"ascii\""), std::string::npos);

  const auto readU64 = [&](std::size_t at) {
    std::array<unsigned char, 8> bytes{};
    std::memcpy(bytes.data(), file.data() + at, bytes.size());
    std::uint64_t value = 0;
    for (std::size_t k = bytes.size(); k-- > 0;) {
      value = (value << 8U) | bytes.at(k);
    }
    return value;
  };
  struct Expected {
    const char* name;
    const char* type;
    std::uint64_t bytes;
  };
  const std::uint64_t nodes = 24;
  const std::uint64_t elements = 15;
  const std::array<Expected, 6> arrays{{{"node", "Int64", 8 * nodes},
                                        {"element", "Int64", 8 * elements},
                                        {"Points", "Float64", 24 * nodes},
                                        {"connectivity", "Int64", 32 * elements},
                                        {"offsets", "Int64", 8 * elements},
                                        {"types", "UInt8", elements}}};
  std::uint64_t total = 0;
  std::vector<std::uint64_t> offsets;
  for (const Expected& array : arrays) {
    const std::string tag = std::string("type=\"") + array.type + "\" Name=\"" + array.name + "\"";
    const std::size_t at = file.find(tag);
    ASSERT_NE(at, std::string::npos) << tag;
    const std::size_t offsetAt = file.find("offset=\"", at) + 8;
    const std::uint64_t offset = std::stoull(file.substr(offsetAt));
    EXPECT_EQ(readU64(data + offset), array.bytes) << array.name;
    offsets.push_back(offset);
    total += 8 + array.bytes;
  }
  EXPECT_EQ(data + total, end);
  // The node numbers and the connectivity read back.
  for (std::uint64_t k = 0; k < nodes; ++k) {
    EXPECT_EQ(readU64(data + offsets[0] + 8 + 8 * k), k + 1);
  }
  std::vector<GlobalNodeArray> corners(elements);
  rectmesh::test::elementRows(grid, 1, corners);
  for (std::uint64_t k = 0; k < elements; ++k) {
    for (std::size_t c = 0; c < 4; ++c) {
      EXPECT_EQ(readU64(data + offsets[3] + 8 + 32 * k + 8 * c),
                static_cast<std::uint64_t>(corners[k][c] - 1));
    }
  }
}

// ASCII files name every array ascii and hold no appended data; the numbers are Int64.
TEST(VtuText, HasNoAppendedData) {
  const StructuredGrid grid(AxisOrder::Rows, linesOf(Lines::Uniform, 3),
                            linesOf(Lines::Uniform, 2));
  const io::StructuredSource<2> source(grid);
  const std::string file = written(Writer::Vtu, source, false);
  EXPECT_EQ(file.find("AppendedData"), std::string::npos);
  EXPECT_EQ(file.find("appended"), std::string::npos);
  EXPECT_NE(file.find("<DataArray type=\"Int64\" Name=\"node\" format=\"ascii\">\n1\n2\n"),
            std::string::npos);
  EXPECT_NE(file.find("<DataArray type=\"Int64\" Name=\"element\" format=\"ascii\">\n1\n2\n"),
            std::string::npos);
}

// A grid of one row of 2^33 elements: its nodes and elements pass 2^31 and 2^32, formatted a
// block at a time without writing the file.
class HugeGrid : public ::testing::Test {
 protected:
  static constexpr std::int64_t columns = std::int64_t{1} << 33;

  [[nodiscard]] std::string text(VtuArray array, std::uint64_t first, std::uint64_t count) const {
    io::BlockBuffer out;
    io::detail::formatVtuValues(source, array, false, first, count, out);
    return {out.bytes().data(), out.bytes().size()};
  }

  [[nodiscard]] std::vector<std::int64_t> records(VtuArray array, std::uint64_t first,
                                                  std::uint64_t count) const {
    io::BlockBuffer out;
    io::detail::formatVtuValues(source, array, true, first, count, out);
    std::vector<std::int64_t> values(out.size() / 8);
    for (std::size_t k = 0; k < values.size(); ++k) {
      std::uint64_t value = 0;
      for (std::size_t b = 8; b-- > 0;) {
        value = (value << 8U) | static_cast<unsigned char>(out.bytes()[8 * k + b]);
      }
      values[k] = std::bit_cast<std::int64_t>(value);
    }
    return values;
  }

 private:
  StructuredGrid grid{AxisOrder::Rows, AxisLines::uniform(columns, 0.0, 8589934592.0),
                      AxisLines::uniform(1, 0.0, 1.0)};
  io::StructuredSource<2> source{grid};
};

constexpr std::uint64_t two31 = std::uint64_t{1} << 31;
constexpr std::uint64_t two32 = std::uint64_t{1} << 32;

TEST_F(HugeGrid, NodeAndElementNumbersPassThirtyTwoBits) {
  // Tuple k holds number k + 1.
  EXPECT_EQ(text(VtuArray::Node, two31 - 2, 3), "2147483647\n2147483648\n2147483649\n");
  EXPECT_EQ(text(VtuArray::Element, two32 - 2, 3), "4294967295\n4294967296\n4294967297\n");
  EXPECT_EQ(records(VtuArray::Node, two32 - 1, 2),
            (std::vector<std::int64_t>{4294967296, 4294967297}));
  EXPECT_EQ(records(VtuArray::Element, two31 - 1, 2),
            (std::vector<std::int64_t>{2147483648, 2147483649}));
}

TEST_F(HugeGrid, ConnectivityAndOffsetsPassThirtyTwoBits) {
  // Element k (from 1) of the one row has the nodes k, k + 1 and those of the row above, whose
  // first is columns + 2; the file counts them from 0.
  const std::int64_t above = columns + 1;
  const auto k = static_cast<std::int64_t>(two32);
  EXPECT_EQ(text(VtuArray::Connectivity, two32 - 1, 1),
            std::to_string(k - 1) + " " + std::to_string(k) + " " + std::to_string(k + above) +
                " " + std::to_string(k - 1 + above) + "\n");
  EXPECT_EQ(
      records(VtuArray::Connectivity, two31 - 1, 1),
      (std::vector<std::int64_t>{2147483647, 2147483648, 2147483648 + above, 2147483647 + above}));
  // Offsets: 4 × k, beyond 2^32 from element 2^30 + 1 on.
  EXPECT_EQ(text(VtuArray::Offsets, (two32 / 4) - 1, 2), "4294967296\n4294967300\n");
  EXPECT_EQ(records(VtuArray::Offsets, two31 - 1, 1), (std::vector<std::int64_t>{8589934592}));
}

TEST_F(HugeGrid, PointsFarAlongTheRow) {
  // Node k + 1 lies at x = k of the first row, y = 1 from node columns + 2 on.
  EXPECT_EQ(text(VtuArray::Points, two32 - 1, 2), "4294967295 0 0\n4294967296 0 0\n");
  EXPECT_EQ(text(VtuArray::Points, static_cast<std::uint64_t>(columns), 2),
            "8589934592 0 0\n0 1 0\n");
}

}  // namespace
