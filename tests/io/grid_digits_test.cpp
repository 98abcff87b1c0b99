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

namespace {

using rectmesh::AxisLines;
using rectmesh::AxisOrder;
using rectmesh::GlobalNumber;
using rectmesh::StructuredGrid;
namespace io = rectmesh::io;

struct Case {
  std::string name;
  AxisOrder order;
  std::vector<AxisLines> lines;  // x, y (and z)
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Lines whose shortest digits run from one character to 24, the longest a double takes.
AxisLines longDigits() {
  return AxisLines::explicitLines({-1.2345678901234567e-300, 0.0, 0.1, 0.30000000000000004,
                                   1.0 / 3.0, 7.0, 123456.789, 1e22, 1.7976931348623157e308});
}

// The grid's lines in both rules, the box's in every axis order.
std::vector<Case> cases() {
  std::vector<Case> all{
      {"uniform_rows",
       AxisOrder::Rows,
       {AxisLines::uniform(7, -1.0, 2.5), AxisLines::uniform(5, 0.0, 1.0)}},
      {"uniform_columns",
       AxisOrder::Columns,
       {AxisLines::uniform(7, -1.0, 2.5), AxisLines::uniform(5, 0.0, 1.0)}},
      {"graded_rows",
       AxisOrder::Rows,
       {AxisLines::graded(11, 0.0, 3.0, 1.21), AxisLines::graded(6, -2.0, 2.0, 0.7)}},
      {"graded_columns",
       AxisOrder::Columns,
       {AxisLines::graded(11, 0.0, 3.0, 1.21), AxisLines::graded(6, -2.0, 2.0, 0.7)}},
      {"long_digits_rows", AxisOrder::Rows, {longDigits(), AxisLines::graded(4, 0.1, 0.2, 3.0)}},
      {"long_digits_columns",
       AxisOrder::Columns,
       {AxisLines::graded(4, 0.1, 0.2, 3.0), longDigits()}}};
  for (const AxisOrder order : rectmesh::axisOrdersOf(3)) {
    all.push_back({std::string(rectmesh::axisOrderName(order)),
                   order,
                   {AxisLines::graded(5, 0.0, 3.0, 1.21), longDigits(),
                    AxisLines::graded(3, -2.0, 2.0, 0.7)}});
  }
  return all;
}

template <std::size_t D>
rectmesh::StructuredMesh<D> meshOf(const Case& c) {
  if constexpr (D == 2) {
    return {c.order, c.lines.at(0), c.lines.at(1)};
  } else {
    return {c.order, c.lines.at(0), c.lines.at(1), c.lines.at(2)};
  }
}

// A mesh's point lines in each format's form ("x y z", "k x y z", "k, x, y, z"; "x y 0",
// "k x y 0", "k, x, y" in the plane), copied from the digits of its axes' lines: blocks of one
// node, part of a run of the fastest axis, a run's end and the next run's start, more than a
// whole run, several runs from midway, across a plane of the two fastest, more than a plane from
// midway, the last node and the whole mesh.
template <std::size_t D>
void copiesTheDigitsOfEachPosition(const Case& c) {
  const rectmesh::StructuredMesh<D> mesh = meshOf<D>(c);
  const io::StructuredSource<D> source(mesh);
  const GlobalNumber nodes = mesh.nodeCount();
  const std::array<std::size_t, D> axes = rectmesh::axisOrderAxes<D>(mesh.order());
  const GlobalNumber run = mesh.cells(axes[0]) + 1;
  struct Block {
    GlobalNumber first;
    GlobalNumber count;
  };
  std::vector<Block> blocks{
      {1, 1},           {2, run - 2}, {run - 1, 3}, {run, run + 1},
      {3, 3 * run - 1}, {nodes, 1},   {1, nodes},   {run + 2, nodes - run - 2}};
  if constexpr (D == 3) {
    const GlobalNumber plane = run * (mesh.cells(axes[1]) + 1);
    blocks.insert(blocks.end(), {{plane - 1, 3}, {3, plane + run + 2}, {plane + 2, plane}});
  }
  for (const io::PointLine& form : {io::CoordinatesLine, io::NumberedLine, io::AbaqusLine}) {
    for (const Block& block : blocks) {
      const auto count = static_cast<std::size_t>(block.count);
      std::vector<rectmesh::Point3> positions(count);
      mesh.nodePositions(block.first, positions);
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
        if (D == 3 || form.planeZero) {
          formatted.text(form.separator);
          formatted.shortest(point.z);
        }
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

class DigitsBlocks : public ::testing::TestWithParam<Case> {};

TEST_P(DigitsBlocks, CopyTheDigitsOfEachPosition) {
  if (GetParam().lines.size() == 2) {
    copiesTheDigitsOfEachPosition<2>(GetParam());
  } else {
    copiesTheDigitsOfEachPosition<3>(GetParam());
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, DigitsBlocks, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           return param.param.name;
                         });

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
