// The digits of a grid's or a box's lines against the digits of each node's position: the point
// lines a text writer copies from GridDigits must be the ones it would have formatted.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <rectmesh/elements/point.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/pipeline/block_buffer.hpp>
#include <rectmesh/io/pipeline/block_lines.hpp>
#include <rectmesh/io/sources/grid_digits.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>
#include "element_rows.hpp"

namespace {

using rectmesh::AxisLines;
using rectmesh::AxisOrder;
using rectmesh::GlobalNumber;
using rectmesh::StructuredGrid;
namespace io = rectmesh::io;

// "x y 0\n" lines of nodes first .. first + count - 1, formatted from each position.
std::string formattedLines(const StructuredGrid& grid, GlobalNumber first, std::uint64_t count) {
  std::vector<rectmesh::Point> positions(count);
  rectmesh::test::planePositions(grid, first, positions);
  io::BlockBuffer out;
  for (const rectmesh::Point& point : positions) {
    out.shortest(point.x);
    out.character(' ');
    out.shortest(point.y);
    out.text(" 0\n");
  }
  return {out.bytes().data(), out.bytes().size()};
}

std::string copiedLines(const StructuredGrid& grid, GlobalNumber first, std::uint64_t count) {
  const io::StructuredSource<2> source(grid);
  io::BlockBuffer out;
  io::putPointLines(out, source, first, count);
  return {out.bytes().data(), out.bytes().size()};
}

struct Case {
  const char* name;
  AxisOrder rule;
  AxisLines x;
  AxisLines y;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Lines whose shortest digits run from one character to 24, the longest a double takes.
AxisLines longDigits() {
  return AxisLines::explicitLines({-1.2345678901234567e-300, 0.0, 0.1, 0.30000000000000004,
                                   1.0 / 3.0, 7.0, 123456.789, 1e22, 1.7976931348623157e308});
}

std::vector<Case> cases() {
  return {{"uniform-rows", AxisOrder::Rows, AxisLines::uniform(7, -1.0, 2.5),
           AxisLines::uniform(5, 0.0, 1.0)},
          {"uniform-columns", AxisOrder::Columns, AxisLines::uniform(7, -1.0, 2.5),
           AxisLines::uniform(5, 0.0, 1.0)},
          {"graded-rows", AxisOrder::Rows, AxisLines::graded(11, 0.0, 3.0, 1.21),
           AxisLines::graded(6, -2.0, 2.0, 0.7)},
          {"graded-columns", AxisOrder::Columns, AxisLines::graded(11, 0.0, 3.0, 1.21),
           AxisLines::graded(6, -2.0, 2.0, 0.7)},
          {"long-digits-rows", AxisOrder::Rows, longDigits(), AxisLines::graded(4, 0.1, 0.2, 3.0)},
          {"long-digits-columns", AxisOrder::Columns, AxisLines::graded(4, 0.1, 0.2, 3.0),
           longDigits()}};
}

class GridDigitsBlocks : public ::testing::TestWithParam<Case> {};

// Every block shape: one node, part of a run, a run's end and the next run's start, more than a
// whole run, several runs from midway, the last node and the whole grid.
TEST_P(GridDigitsBlocks, CopyTheDigitsOfEachPosition) {
  const Case& c = GetParam();
  const StructuredGrid grid(c.rule, c.x, c.y);
  const GlobalNumber nodes = grid.nodeCount();
  const GlobalNumber run = c.rule == AxisOrder::Rows ? grid.columns() + 1 : grid.rows() + 1;
  struct Block {
    GlobalNumber first;
    GlobalNumber count;
  };
  const std::vector<Block> blocks{
      {1, 1},           {2, run - 2}, {run - 1, 3}, {run, run + 1},
      {3, 3 * run - 1}, {nodes, 1},   {1, nodes},   {run + 2, nodes - run - 2}};
  for (const Block& block : blocks) {
    const auto count = static_cast<std::uint64_t>(block.count);
    EXPECT_EQ(copiedLines(grid, block.first, count), formattedLines(grid, block.first, count))
        << "nodes " << block.first << " + " << block.count;
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, GridDigitsBlocks, ::testing::ValuesIn(cases()));

// x and y come to put in that order, whichever axis runs fastest.
TEST(GridDigits, GivesXThenY) {
  for (const AxisOrder rule : {AxisOrder::Rows, AxisOrder::Columns}) {
    const StructuredGrid grid(rule, AxisLines::explicitLines({10.0, 20.0, 30.0}),
                              AxisLines::explicitLines({1.0, 2.0}));
    const io::GridDigits digits(grid, 1, 6);
    std::string text;
    digits.forEachNode(
        [&text](const io::LineDigits& x, const io::LineDigits& y, const io::LineDigits& /*z*/) {
          text += std::string(x.text()) + "," + std::string(y.text()) + ";";
        });
    EXPECT_EQ(text, rule == AxisOrder::Rows ? "10,1;20,1;30,1;10,2;20,2;30,2;"
                                            : "10,1;10,2;20,1;20,2;30,1;30,2;");
  }
}

// A box's point lines in each format's form ("x y z", "k x y z", "k, x, y, z"), copied from the
// digits of its three axes' lines in every axis order: blocks of one node, within a run of the
// fastest axis, across its end, across a plane of the two fastest, more than a plane from
// midway, the last node and the whole box.
class BoxDigitsBlocks : public ::testing::TestWithParam<rectmesh::AxisOrder> {};

TEST_P(BoxDigitsBlocks, CopyTheDigitsOfEachPosition) {
  const rectmesh::StructuredBox box(GetParam(), AxisLines::graded(5, 0.0, 3.0, 1.21), longDigits(),
                                    AxisLines::graded(3, -2.0, 2.0, 0.7));
  const io::StructuredSource<3> source(box);
  const GlobalNumber nodes = box.nodeCount();
  const std::array<GlobalNumber, 3> along{box.columns() + 1, box.rows() + 1, box.layers() + 1};
  const std::array<std::size_t, 3> axes = rectmesh::axisOrderAxes<3>(box.order());
  const GlobalNumber run = along.at(axes[0]);
  const GlobalNumber plane = run * along.at(axes[1]);
  struct Block {
    GlobalNumber first;
    GlobalNumber count;
  };
  const std::vector<Block> blocks{{1, 1},         {2, run - 2},         {run - 1, 3},
                                  {plane - 1, 3}, {3, plane + run + 2}, {plane + 2, plane},
                                  {nodes, 1},     {1, nodes},           {run + 2, nodes - run - 2}};
  for (const io::PointLine& form : {io::CoordinatesLine, io::NumberedLine, io::AbaqusLine}) {
    for (const Block& block : blocks) {
      const auto count = static_cast<std::size_t>(block.count);
      std::vector<rectmesh::Point3> positions(count);
      box.nodePositions(block.first, positions);
      io::BlockBuffer formatted;
      GlobalNumber node = block.first;
      for (const rectmesh::Point3& point : positions) {
        if (form.numbered) {
          formatted.integer(node++);
          formatted.text(form.separator);
        }
        formatted.shortest(point.x);
        formatted.text(form.separator);
        formatted.shortest(point.y);
        formatted.text(form.separator);
        formatted.shortest(point.z);
        formatted.character('\n');
      }
      io::BlockBuffer copied;
      io::putPointLines(copied, source, block.first, count, form);
      EXPECT_EQ(std::string(copied.bytes().data(), copied.bytes().size()),
                std::string(formatted.bytes().data(), formatted.bytes().size()))
          << "nodes " << block.first << " + " << block.count << ", separator '" << form.separator
          << "'";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AxisOrders, BoxDigitsBlocks,
                         ::testing::ValuesIn(rectmesh::axisOrdersOf(3)),
                         [](const ::testing::TestParamInfo<rectmesh::AxisOrder>& param) {
                           return std::string(rectmesh::axisOrderName(param.param));
                         });

// x, y and z come to put in that order, whichever axis runs fastest.
TEST(GridDigits, GivesXThenYThenZ) {
  const rectmesh::StructuredBox box(
      rectmesh::AxisOrder::Zxy, AxisLines::explicitLines({10.0, 20.0}),
      AxisLines::explicitLines({1.0, 2.0}), AxisLines::explicitLines({0.25, 0.5}));
  const io::GridDigits digits(box, 2, 4);
  std::string text;
  digits.forEachNode([&text](const io::LineDigits& x, const io::LineDigits& y,
                             const io::LineDigits& z) {
    text += std::string(x.text()) + "," + std::string(y.text()) + "," + std::string(z.text()) + ";";
  });
  EXPECT_EQ(text, "10,1,0.5;20,1,0.25;20,1,0.5;10,2,0.25;");
}

}  // namespace
