// The Abaqus and SVG writers read through MeshSource: a grid described and the same grid stored
// give the same bytes, Abaqus numbers up to its nine digits come out right in a block of a mesh
// far too large to write, and meshes beyond either format are refused before a byte is written.

#include <rectmesh/io/formats/abaqus_writer.hpp>
#include <rectmesh/io/formats/svg_writer.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <rectmesh/io/formats/abaqus_blocks.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/pipeline/block_buffer.hpp>
#include <rectmesh/mesh/axis_lines.hpp>

#include "discarding_sink.hpp"
#include "grid_meshes.hpp"

namespace {

namespace io = rectmesh::io;
using rectmesh::AxisLines;
using rectmesh::AxisOrder;
using rectmesh::StructuredGrid;
using rectmesh::testing::SinkWriter;
using rectmesh::testing::textOf;

// Ties each writer's sink function to its format: the format builds the stored mesh's source and
// picks the stream writer that the same bytes are compared with.
struct Writer {
  const char* name;
  SinkWriter write;
  io::Format format;
};

// Tests refer to entries by index, so the order here decides which writer a parameter means, and
// the bound 2 in the instantiation of GridAndStoredMesh has to follow the length of this list.
const std::vector<Writer>& writers() {
  static const std::vector<Writer> all{{"inp", io::writeAbaqus, io::Format::Inp},
                                       {"svg", io::writeSvg, io::Format::Svg}};
  return all;
}

// Holds a function rather than a grid, so listing the shapes or naming the tests builds no grid;
// each test makes its own.
struct Shape {
  const char* name;
  std::function<StructuredGrid()> make;
};

// Shapes that reach the writers' cases: one element, set lines of 16 and more, graded cells
// some of which hold their numbers and some not, cells just high enough for numbers and too low
// for any but the border's, explicit lines, canvases that grow, both rules.
const std::vector<Shape>& shapes() {
  // Names give rows x columns, while StructuredGrid takes the lines along x, which set the
  // columns, before those along y. Names also have to stay distinct once their dashes become
  // underscores, since they end up in test names.
  static const std::vector<Shape> all{
      {"one",
       [] {
         return StructuredGrid(AxisOrder::Rows, AxisLines::uniform(1, 0, 1),
                               AxisLines::uniform(1, 0, 1));
       }},
      {"2x3-columns",
       [] {
         return StructuredGrid(AxisOrder::Columns, AxisLines::uniform(3, 0, 3),
                               AxisLines::uniform(2, 0, 2));
       }},
      {"17x4-rows-graded",
       [] {
         // With 17 rows, the left and right sides have 17 elements and 18 nodes, so their sets run
         // one and two entries into a second line of sixteen.
         return StructuredGrid(AxisOrder::Rows, AxisLines::graded(4, -2.5, 7.25, 1.7),
                               AxisLines::uniform(17, 0.1, 0.9));
       }},
      {"5x7-columns-explicit",
       [] {
         // Eight explicit lines bound seven columns, from 0.1 to 21 wide, against a total height
         // of only 0.001.
         return StructuredGrid(AxisOrder::Columns,
                               AxisLines::explicitLines({-3, -1.5, 0, 0.1, 0.25, 2, 9, 30}),
                               AxisLines::graded(5, 0, 1e-3, 0.6));
       }},
      {"30x30-rows-graded-labels",
       [] {
         return StructuredGrid(AxisOrder::Rows, AxisLines::graded(30, 0, 10, 1.25),
                               AxisLines::graded(30, 0, 10, 0.8));
       }},
      {"150x200-columns-grown",
       [] {
         // The one shape with more than 4096 records of a kind, 151 x 201 = 30351 nodes and 30000
         // elements, so its text is put together from several blocks and the joins between them
         // are compared too.
         return StructuredGrid(AxisOrder::Columns, AxisLines::uniform(200, -1e6, 1e6),
                               AxisLines::graded(150, 3, 4, 1.01));
       }},
      // Cells about 20 pixels high: numbers fit, but a little lower ones would not.
      {"1x3-flat",
       [] {
         return StructuredGrid(AxisOrder::Rows, AxisLines::uniform(3, 0, 3),
                               AxisLines::uniform(1, 0, 0.1));
       }},
      // Cells about 12 pixels high: only the border holds numbers.
      {"2x5-flatter-columns",
       [] {
         return StructuredGrid(AxisOrder::Columns, AxisLines::uniform(5, 0, 5),
                               AxisLines::uniform(2, 0, 0.2));
       }},
      // Cells about 9 pixels wide: only the right border holds numbers.
      {"5x2-narrow-rows",
       [] {
         return StructuredGrid(AxisOrder::Rows, AxisLines::uniform(2, 0, 0.15),
                               AxisLines::uniform(5, 0, 5));
       }},
      {"1x40-rows-explicit",
       [] {
         std::vector<double> lines;
         for (int k = 0; k <= 40; ++k) {
           // Line k lies at k * k / 2, which makes column k, counted from 0, k + 0.5 wide: 0.5 for
           // the first and 39.5 for the last, ending at 800. The lines increase strictly, and
           // every value is exact in a double.
           lines.push_back(k * k * 0.5);
         }
         return StructuredGrid(AxisOrder::Rows, AxisLines::explicitLines(std::move(lines)),
                               AxisLines::uniform(1, -1, 1));
       }},
  };
  return all;
}

// The parameter is an index into writers(), then one into shapes().
class GridAndStoredMesh : public ::testing::TestWithParam<std::tuple<std::size_t, std::size_t>> {};

TEST_P(GridAndStoredMesh, GiveTheSameBytes) {
  const Writer& writer = writers().at(std::get<0>(GetParam()));
  const StructuredGrid grid = shapes().at(std::get<1>(GetParam())).make();
  const rectmesh::testing::MaterializedGrid stored(grid);
  const io::StructuredSource<2> described(grid);
  const io::MeshDataSource materialized(stored.data(), writer.format);
  const std::string fromGrid = textOf(writer.write, described);
  // Two empty texts would compare equal, so the comparisons below prove something only once this
  // holds.
  EXPECT_FALSE(fromGrid.empty());
  // Compares inside EXPECT_TRUE so that a mismatch prints the two names and not both files, which
  // run to tens of thousands of lines for the largest shape.
  EXPECT_TRUE(fromGrid == textOf(writer.write, materialized))
      << writer.name << " differs between the grid and its stored mesh";
  // The stream writer of a stored mesh is the same code.
  std::ostringstream out;
  // The else stands for SVG only because writers() holds two formats; another entry there needs a
  // branch of its own here.
  if (writer.format == io::Format::Inp) {
    io::writeMesh(out, io::Format::Inp, stored.data());
  } else {
    io::writeMesh(out, io::Format::Svg, stored.data());
  }
  EXPECT_TRUE(fromGrid == out.str());
}

INSTANTIATE_TEST_SUITE_P(EveryShape, GridAndStoredMesh,
                         ::testing::Combine(::testing::Range<std::size_t>(0, 2),
                                            ::testing::Range<std::size_t>(0, shapes().size())),
                         [](const ::testing::TestParamInfo<GridAndStoredMesh::ParamType>& param) {
                           std::string name =
                               std::string(writers().at(std::get<0>(param.param)).name) + "_" +
                               shapes().at(std::get<1>(param.param)).name;
                           // gtest accepts only letters, digits and underscores in test names, so
                           // "inp_2x3-columns" becomes "inp_2x3_columns".
                           for (char& c : name) {
                             if (c == '-') {
                               c = '_';
                             }
                           }
                           return name;
                         });

// Drops the newlines, and one at the very end adds no empty line, so the size of the result is the
// number of records put into the buffer.
std::vector<std::string> linesOf(const io::BlockBuffer& buffer) {
  std::vector<std::string> lines;
  std::istringstream in(std::string(buffer.bytes().begin(), buffer.bytes().end()));
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// 2 x 333333332 elements: 3 x 333333333 = 999999999 nodes, the most nine digits label.
class AbaqusAtItsLimit : public ::testing::Test {
 protected:
  static constexpr std::int64_t columns = 333'333'332;
  static constexpr std::uint64_t block = 4096;
  // Declared before source, which is built from it: members are initialised in the order of their
  // declaration.
  StructuredGrid grid{AxisOrder::Rows, AxisLines::uniform(columns, 0, columns),
                      AxisLines::uniform(2, 0, 2)};
  io::StructuredSource<2> source{grid};
};

TEST_F(AbaqusAtItsLimit, IsAccepted) {
  ASSERT_EQ(grid.nodeCount(), 999'999'999);
  // Calls the check on its own, since writing a mesh of this size is out of the question.
  EXPECT_NO_THROW(io::requireWithinLimits(io::Format::Inp, grid.rows(), grid.columns()));
}

TEST_F(AbaqusAtItsLimit, NumbersTheLastNodesThroughABlock) {
  io::BlockBuffer out;
  // The second argument is the index of the first record, counted from 0, while labels count from
  // 1: index 999995903 gets label 999995904. The top row starts at index 666666666, which leaves
  // 333329237 as the x coordinate, the columns being 1 wide.
  io::abaqus::putNodes(source, 999'999'999 - block, block, out);
  const std::vector<std::string> lines = linesOf(out);
  ASSERT_EQ(lines.size(), block);
  // Node 999995904 is column 333329237 of the top row, node 999999999 its last.
  EXPECT_EQ(lines.front(), "999995904, 333329237, 2");
  EXPECT_EQ(lines.back(), "999999999, 333333332, 2");
}

TEST_F(AbaqusAtItsLimit, NumbersTheLastElementsThroughABlock) {
  io::BlockBuffer out;
  io::abaqus::putElements(source, 666'666'664 - block, block, out);
  const std::vector<std::string> lines = linesOf(out);
  ASSERT_EQ(lines.size(), block);
  // Element index 666662568 is column 333329236 of the second row, whose nodes start at index
  // 333333333, so its lower left node is labelled 666662570. The nodes above are 333333333 further
  // on, and the four go round counterclockwise: lower left, lower right, upper right, upper left.
  EXPECT_EQ(lines.front(), "666662569, 666662570, 666662571, 999995904, 999995903");
  EXPECT_EQ(lines.back(), "666666664, 666666665, 666666666, 999999999, 999999998");
}

TEST_F(AbaqusAtItsLimit, SetsTheTopSidesNodesAndElementsSixteenALine) {
  io::BlockBuffer nodes;
  // The offset and count are entries along the side, not node numbers. The top side runs from
  // right to left, so entry k is node 999999999 - k.
  io::abaqus::putSideNodes(source, io::sideIndex(rectmesh::Side::Top), 0, block, nodes);
  const std::vector<std::string> nodeLines = linesOf(nodes);
  ASSERT_EQ(nodeLines.size(), block / 16);
  EXPECT_EQ(nodeLines.front(),
            "999999999, 999999998, 999999997, 999999996, 999999995, 999999994, 999999993, "
            "999999992, 999999991, 999999990, 999999989, 999999988, 999999987, 999999986, "
            "999999985, 999999984");
  // The side's last block: 333333333 = 81380 x 4096 + 853 entries, 853 = 53 x 16 + 5.
  io::BlockBuffer last;
  io::abaqus::putSideNodes(source, io::sideIndex(rectmesh::Side::Top), 81380 * block, 853, last);
  const std::vector<std::string> lastLines = linesOf(last);
  ASSERT_EQ(lastLines.size(), 54U);
  // The side's final entry, 333333332, is node 999999999 - 333333332 = 666666667, the leftmost of
  // the top row.
  EXPECT_EQ(lastLines.back(), "666666671, 666666670, 666666669, 666666668, 666666667");

  io::BlockBuffer elements;
  io::abaqus::putSideElements(source, io::sideIndex(rectmesh::Side::Top), 0, 16, elements);
  // Compares the raw bytes instead of split lines, so the newline right after the sixteenth label,
  // with no comma before it, is checked as well.
  EXPECT_EQ(std::string(elements.bytes().begin(), elements.bytes().end()),
            "666666664, 666666663, 666666662, 666666661, 666666660, 666666659, 666666658, "
            "666666657, 666666656, 666666655, 666666654, 666666653, 666666652, 666666651, "
            "666666650, 666666649\n");
}

struct Refused {
  const char* name;
  io::Format format;
  std::int64_t rows;
  std::int64_t columns;
  const char* limit;  // the largest count the message names
};

// By name: gtest would otherwise print the bytes of the struct, padding and all.
void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.name; }

class BeyondTheFormat : public ::testing::TestWithParam<Refused> {};

TEST_P(BeyondTheFormat, IsRefusedBeforeAByteIsWritten) {
  const Refused& refused = GetParam();
  const StructuredGrid grid(AxisOrder::Rows, AxisLines::uniform(refused.columns, 0, 1),
                            AxisLines::uniform(refused.rows, 0, 1));
  const io::StructuredSource<2> source(grid);
  rectmesh::bench::DiscardingSink sink;
  // The casts give both arms of the conditional the same type.
  const SinkWriter write = refused.format == io::Format::Inp
                               ? static_cast<SinkWriter>(io::writeAbaqus)
                               : static_cast<SinkWriter>(io::writeSvg);
  // Catches by hand instead of using EXPECT_THROW because the message is examined too. Any other
  // exception leaves the test body, and gtest reports it as a failure.
  try {
    write(sink, source, {}, {});
    FAIL() << refused.name << " was written";
  } catch (const std::length_error& error) {
    EXPECT_NE(std::string(error.what()).find(refused.limit), std::string::npos) << error.what();
  }
  // Zero bytes shows that the limit is checked ahead of even the file's header.
  EXPECT_EQ(sink.bytes(), 0U);
}

// The large cases would slip past a count kept in 32 bits: 65536 x 65536 nodes, and 2 x
// 2147483648, are both 2^32, which wraps to 0. At 46340 x 46340 the elements, 2147395600, stay
// below 2^31 while the nodes, 2147488281, exceed it. The SVG cases go one past 4096 on one axis
// and keep the other tiny, so it is the length of an axis that is refused, not the number of
// cells.
INSTANTIATE_TEST_SUITE_P(
    Limits, BeyondTheFormat,
    ::testing::Values(
        // One node past nine digits' 999999999 (3 x 333333334), then around 2^31 and 2^32.
        Refused{"inp_past_nine_digits", io::Format::Inp, 2, 333'333'333, "999999999"},
        Refused{"inp_elements_past_nine_digits", io::Format::Inp, 1, 999'999'999, "999999999"},
        Refused{"inp_around_2_31", io::Format::Inp, 46'340, 46'340, "999999999"},
        Refused{"inp_around_2_32", io::Format::Inp, 1, 2'147'483'647, "999999999"},
        Refused{"inp_2_32_nodes", io::Format::Inp, 65'535, 65'535, "999999999"},
        Refused{"svg_rows", io::Format::Svg, 4097, 1, "4096"},
        Refused{"svg_columns", io::Format::Svg, 2, 4097, "4096"}),
    [](const ::testing::TestParamInfo<Refused>& param) { return std::string(param.param.name); });

// The accepted neighbour of the refused 4097 columns. Counting polygons, one to a cell, shows that
// all the cells were drawn and not merely that nothing was thrown.
TEST(SvgAtItsLimit, DrawsFourThousandAndNinetySixCellsAlongAnAxis) {
  const StructuredGrid grid(AxisOrder::Rows, AxisLines::uniform(4096, 0, 1),
                            AxisLines::uniform(1, 0, 1));
  const std::string text = textOf(io::writeSvg, io::StructuredSource<2>(grid));
  std::size_t polygons = 0;
  for (std::size_t at = text.find("<polygon"); at != std::string::npos;
       at = text.find("<polygon", at + 1)) {
    ++polygons;
  }
  EXPECT_EQ(polygons, 4096U);
}

}  // namespace
