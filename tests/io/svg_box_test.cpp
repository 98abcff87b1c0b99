// The SVG writer's picture of a box: its three faces' cells drawn once each, back to front; its
// numbers at both sides of each room's threshold; the same bytes from a box's lines as from its
// nodes; positions at the ends of the range of double; the limit along each axis.

#include <rectmesh/io/svg_writer.hpp>

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <map>
#include <regex>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/structured_box.hpp>

#include "sample_boxes.hpp"

namespace {

namespace io = rectmesh::io;
using rectmesh::AxisLines;
using rectmesh::AxisOrder;
using rectmesh::StructuredBox;

// A unit of depth is drawn half as long at 30 degrees: this far across, a quarter upwards.
constexpr double across = 0.4330127018922193;

// The x extent that, with depth, spans the usual 592 pixels.
double widthWith(double depth) { return 592 - across * depth; }

std::string pictureOf(const io::MeshSource& source, unsigned threads = 1) {
  std::ostringstream out;
  io::StreamSink sink(out, "test");
  io::writeSvg(sink, source, {.binary = false, .progress = {}, .threads = threads});
  return std::move(out).str();
}

std::string pictureOf(const StructuredBox& box) { return pictureOf(io::BoxSource(box)); }

// The text of the group of class name, empty when there is none.
std::string groupText(const std::string& svg, const std::string& name) {
  const std::size_t start = svg.find("<g class=\"" + name + "\"");
  if (start == std::string::npos) {
    return {};
  }
  return svg.substr(start, svg.find("</g>", start) - start);
}

std::size_t polygonsIn(const std::string& group) {
  std::size_t count = 0;
  for (std::size_t at = group.find("<polygon"); at != std::string::npos;
       at = group.find("<polygon", at + 1)) {
    ++count;
  }
  return count;
}

// How often each number is drawn in the group of class name.
std::map<std::int64_t, int> numbersIn(const std::string& svg, const std::string& name) {
  std::map<std::int64_t, int> numbers;
  const std::string group = groupText(svg, name);
  const std::regex text(R"(<text x="[-0-9.]+" y="[-0-9.]+">([0-9]+)</text>)");
  for (auto match = std::sregex_iterator(group.begin(), group.end(), text);
       match != std::sregex_iterator(); ++match) {
    ++numbers[std::stoll((*match)[1])];
  }
  return numbers;
}

double attribute(const std::string& svg, const std::string& name) {
  std::smatch match;
  EXPECT_TRUE(std::regex_search(svg, match, std::regex(" " + name + "=\"([0-9.]+)\"")))
      << name << " in " << svg.substr(0, 200);
  return std::stod(match[1]);
}

StructuredBox explicitBox(std::vector<double> xs, std::vector<double> ys, std::vector<double> zs) {
  return {AxisOrder::Xyz, AxisLines::explicitLines(std::move(xs)),
          AxisLines::explicitLines(std::move(ys)), AxisLines::explicitLines(std::move(zs))};
}

// A BoxSource that does not say it is a box, so that the picture is read node by node; with
// hasSides as told.
class NodesOnly final : public io::MeshSource {
 public:
  explicit NodesOnly(const io::BoxSource& box, bool sides = true) : inner(box), faces(sides) {}

  [[nodiscard]] io::CellShape shape() const noexcept override { return inner.shape(); }
  [[nodiscard]] std::int64_t layers() const noexcept override { return inner.layers(); }
  [[nodiscard]] std::int64_t rows() const noexcept override { return inner.rows(); }
  [[nodiscard]] std::int64_t columns() const noexcept override { return inner.columns(); }
  [[nodiscard]] std::int64_t nodeCount() const noexcept override { return inner.nodeCount(); }
  void hexahedronNodes(rectmesh::GlobalNumber first,
                       std::span<rectmesh::HexNodeArray> out) const override {
    inner.hexahedronNodes(first, out);
  }
  void nodePositionsInSpace(rectmesh::GlobalNumber first,
                            std::span<rectmesh::Point3> out) const override {
    inner.nodePositionsInSpace(first, out);
  }
  [[nodiscard]] bool hasSides() const noexcept override { return faces; }
  [[nodiscard]] std::int64_t sideNodeCount(std::size_t side) const noexcept override {
    return inner.sideNodeCount(side);
  }
  void sideNodes(std::size_t side, std::int64_t offset,
                 std::span<rectmesh::GlobalNumber> out) const override {
    inner.sideNodes(side, offset, out);
  }
  [[nodiscard]] std::int64_t sideFaceCount(std::size_t side) const noexcept override {
    return inner.sideFaceCount(side);
  }
  void sideFaces(std::size_t side, std::int64_t offset,
                 std::span<io::SideFace> out) const override {
    inner.sideFaces(side, offset, out);
  }

 private:
  const io::BoxSource& inner;
  bool faces;
};

struct Sizes {
  std::int64_t layers;
  std::int64_t rows;
  std::int64_t columns;
};

void PrintTo(const Sizes& sizes, std::ostream* out) {
  *out << sizes.layers << "x" << sizes.rows << "x" << sizes.columns;
}

class BoxFaces : public ::testing::TestWithParam<Sizes> {};

// The top (columns × layers cells), the right (rows × layers) and the front (columns × rows), in
// that order, so that the front, nearest, is drawn last; no polygon besides.
TEST_P(BoxFaces, DrawEachFaceCellOnceBackToFront) {
  const Sizes& sizes = GetParam();
  const StructuredBox box(AxisOrder::Zxy, AxisLines::uniform(sizes.columns, 0, 3),
                          AxisLines::graded(sizes.rows, -1, 1, 1.2),
                          AxisLines::uniform(sizes.layers, 2, 4));
  const std::string svg = pictureOf(box);
  const std::size_t top = svg.find(R"(<g class="top")");
  const std::size_t right = svg.find(R"(<g class="right")");
  const std::size_t front = svg.find(R"(<g class="front")");
  ASSERT_NE(top, std::string::npos);
  EXPECT_LT(top, right);
  EXPECT_LT(right, front);
  EXPECT_EQ(svg.find(R"(<g class="elements")"), std::string::npos);
  const auto count = [](std::int64_t a, std::int64_t b) { return static_cast<std::size_t>(a * b); };
  EXPECT_EQ(polygonsIn(groupText(svg, "top")), count(sizes.columns, sizes.layers));
  EXPECT_EQ(polygonsIn(groupText(svg, "right")), count(sizes.rows, sizes.layers));
  EXPECT_EQ(polygonsIn(groupText(svg, "front")), count(sizes.columns, sizes.rows));
  EXPECT_EQ(polygonsIn(svg), count(sizes.columns, sizes.layers) + count(sizes.rows, sizes.layers) +
                                 count(sizes.columns, sizes.rows));
}

// Faces of one cell, strips along each axis, and faces of more cells than a block holds.
INSTANTIATE_TEST_SUITE_P(Shapes, BoxFaces,
                         ::testing::Values(Sizes{1, 1, 1}, Sizes{2, 3, 4}, Sizes{7, 1, 1},
                                           Sizes{1, 6, 1}, Sizes{1, 1, 5}, Sizes{70, 2, 65},
                                           Sizes{3, 80, 60}));

// A case: node lines along each axis, drawn a pixel a unit (the picture's long side is 592
// units: the x extent and the depth's part of it across, or the y extent and its quarter of the
// depth), the number looked for and how many times it is drawn.
struct Threshold {
  const char* what;
  std::vector<double> xs;
  std::vector<double> ys;
  std::vector<double> zs;
  const char* group;
  std::int64_t number;
  int drawn;
};

void PrintTo(const Threshold& threshold, std::ostream* out) { *out << threshold.what; }

class BoxLabelThresholds : public ::testing::TestWithParam<Threshold> {};

TEST_P(BoxLabelThresholds, DrawANumberOnlyWhereItFits) {
  const Threshold& c = GetParam();
  const std::string svg = pictureOf(explicitBox(c.xs, c.ys, c.zs));
  ASSERT_NEAR(std::max(attribute(svg, "width"), attribute(svg, "height")), 640.0, 1.0)
      << "a unit is no longer a pixel";
  const std::map<std::int64_t, int> numbers = numbersIn(svg, c.group);
  EXPECT_EQ(numbers.contains(c.number) ? numbers.at(c.number) : 0, c.drawn) << svg;
}

// An element's number of one digit is 7.2 + 2 × 2 pixels across and 12 + 2 × 2 up, centred in
// the face: a front cell must be that large; a top cell (sides across and at 30 degrees) 16 up
// and 11.2 + 16 / tan 30° = 38.91 across; a right cell (upright sides) 11.2 across and
// 16 + 11.2 tan 30° = 22.47 up. A node's number of one digit, 3 + 6 + 2 pixels across and
// 3 + 10 + 2 up, sits 3 pixels above a side that rises from its node by 9 tan 30° = 5.20 pixels
// under it: in a right cell it needs 15 + 6 tan 30° = 18.46 up; in a top cell, right of its node
// at the cell's lower right corner, 15 + 9 tan 30° = 20.20 up; in the border beyond the top's
// upper left side, 11 across; beyond the right face's back side (upright), 15 up.
INSTANTIATE_TEST_SUITE_P(
    BothSides, BoxLabelThresholds,
    ::testing::Values(Threshold{"front element 1 in 11.25 px across",
                                {0, 11.25, widthWith(100)},
                                {0, 100},
                                {0, 100},
                                "element-numbers",
                                1,
                                1},
                      Threshold{"front element 1 in 11.15 px across",
                                {0, 11.15, widthWith(100)},
                                {0, 100},
                                {0, 100},
                                "element-numbers",
                                1,
                                0},
                      Threshold{"top element 1 in 38.95 px across",
                                {0, 38.95, widthWith(100)},
                                {0, 15},
                                {0, 100},
                                "element-numbers",
                                1,
                                1},
                      Threshold{"top element 1 in 38.87 px across",
                                {0, 38.87, widthWith(100)},
                                {0, 15},
                                {0, 100},
                                "element-numbers",
                                1,
                                0},
                      Threshold{"top element 1 in 16.05 px up",
                                {0, 100, widthWith(64.2)},
                                {0, 15},
                                {0, 64.2},
                                "element-numbers",
                                1,
                                1},
                      Threshold{"top element 1 in 15.95 px up",
                                {0, 100, widthWith(63.8)},
                                {0, 15},
                                {0, 63.8},
                                "element-numbers",
                                1,
                                0},
                      Threshold{"right element 1 in 22.5 px up",
                                {0, 10},
                                {0, 22.5, 567},
                                {0, 100},
                                "element-numbers",
                                1,
                                1},
                      Threshold{"right element 1 in 22.43 px up",
                                {0, 10},
                                {0, 22.43, 567},
                                {0, 100},
                                "element-numbers",
                                1,
                                0},
                      Threshold{"front node 7 in 11.05 px across",
                                {0, 11.05, widthWith(100)},
                                {0, 100},
                                {0, 100},
                                "node-numbers",
                                7,
                                1},
                      Threshold{"front node 7 in 10.95 px across",
                                {0, 10.95, widthWith(100)},
                                {0, 100},
                                {0, 100},
                                "node-numbers",
                                7,
                                0},
                      Threshold{"right node 6 in 18.5 px up",
                                {0, widthWith(12 / across)},
                                {0, 18.5},
                                {0, 12 / across},
                                "node-numbers",
                                6,
                                1},
                      Threshold{"right node 6 in 18.42 px up",
                                {0, widthWith(12 / across)},
                                {0, 18.42},
                                {0, 12 / across},
                                "node-numbers",
                                6,
                                0},
                      Threshold{"top node 8 in 20.25 px up",
                                {0, widthWith(81)},
                                {0, 40},
                                {0, 81},
                                "node-numbers",
                                8,
                                1},
                      Threshold{"top node 8 in 20.15 px up",
                                {0, widthWith(80.6)},
                                {0, 40},
                                {0, 80.6},
                                "node-numbers",
                                8,
                                0},
                      Threshold{"node 7 beyond the top's upper left side 11.05 px across",
                                {0, widthWith(11.05 / across)},
                                {0, 40},
                                {0, 11.05 / across},
                                "node-numbers",
                                7,
                                1},
                      Threshold{"node 7 beyond the top's upper left side 10.95 px across",
                                {0, widthWith(10.95 / across)},
                                {0, 40},
                                {0, 10.95 / across},
                                "node-numbers",
                                7,
                                0},
                      Threshold{"node 2 beyond the right's back side 15.05 px up",
                                {0, widthWith(100)},
                                {0, 15.05, 30},
                                {0, 100},
                                "node-numbers",
                                2,
                                1},
                      Threshold{"node 2 beyond the right's back side 14.95 px up",
                                {0, widthWith(100)},
                                {0, 14.95, 30},
                                {0, 100},
                                "node-numbers",
                                2,
                                0}));

// Every number of a box of large cells, each element's on each of its faces shown.
TEST(BoxLabels, ALargeCelledBoxShowsEveryNumberOnEveryFaceShown) {
  const std::string svg = pictureOf(rectmesh::testing::makeSampleBox("2x2x3"));
  // On the top the upper row of each layer, 4 .. 6 and 10 .. 12; on the right the last column,
  // 3, 6, 9 and 12; on the front the nearer layer, 7 .. 12.
  const std::map<std::int64_t, int> elements{{3, 1}, {4, 1}, {5, 1},  {6, 2},  {7, 1},
                                             {8, 1}, {9, 2}, {10, 2}, {11, 2}, {12, 3}};
  EXPECT_EQ(numbersIn(svg, "element-numbers"), elements);
  // The 24 nodes shown, each once: nodes of y = 2 (9 .. 12, 21 .. 24, 33 .. 36), of z = 2
  // (25 .. 36) and of x = 3 (4, 8, 12, 16, 20, 24, 28, 32, 36).
  std::map<std::int64_t, int> nodes;
  for (const std::int64_t node : {4, 8, 9, 10, 11, 12, 16, 20, 21, 22, 23, 24}) {
    nodes[node] = 1;
  }
  for (std::int64_t node = 25; node <= 36; ++node) {
    nodes[node] = 1;
  }
  EXPECT_EQ(numbersIn(svg, "node-numbers"), nodes);
}

// Cells of 8 pixels hold no number; the border beyond the outline's right and upper sides
// still holds those of the nodes along them where they lie far enough apart.
TEST(BoxLabels, CellsTooSmallForNumbersLeaveTheBorderItsNodes) {
  // Cells 8 pixels across and deep, 160 high.
  const StructuredBox box(AxisOrder::Xyz, AxisLines::uniform(60, 0, 60),
                          AxisLines::uniform(3, 0, 60), AxisLines::uniform(60, 0, 120));
  const std::string svg = pictureOf(box);
  EXPECT_TRUE(groupText(svg, "element-numbers").empty());
  // The nodes x = 60, z = 0 below the top's back corner, 61, 122 and 183, and that corner, 244.
  EXPECT_EQ(numbersIn(svg, "node-numbers"),
            (std::map<std::int64_t, int>{{61, 1}, {122, 1}, {183, 1}, {244, 1}}));
}

// Cells 7 pixels across and 3 deep on a canvas at its largest: no number fits in any cell, so
// only the outline's border is looked at; rows 700 pixels high leave the nodes beyond the right
// face's back side their numbers, x = 400, z = 0: 401, 802, 1203 and the top's corner 1604.
TEST(BoxLabels, ABoxTooFineForNumbersInItsCellsShowsThoseBeyondItsRightSide) {
  const StructuredBox box(AxisOrder::Xyz, AxisLines::uniform(400, 0, 400),
                          AxisLines::uniform(3, 0, 300), AxisLines::uniform(400, 0, 400));
  const std::string svg = pictureOf(box);
  EXPECT_EQ(attribute(svg, "width"), 4096.0);
  EXPECT_TRUE(groupText(svg, "element-numbers").empty());
  EXPECT_EQ(numbersIn(svg, "node-numbers"),
            (std::map<std::int64_t, int>{{401, 1}, {802, 1}, {1203, 1}, {1604, 1}}));
}

// A flat box whose cells are at most 14.7 pixels high: no number fits in any of them, but the
// border above the top's upper left side, 11.26 pixels across a cell, holds the one-digit
// numbers of the nodes (x, y) = (0, 1) along it, and the border above its back side, 22.33 pixels
// a cell, those of up to two digits. Nodes numbered z fastest, then y, then x: 1 + z + 4 y + 8 x.
TEST(BoxLabels, AFlatBoxShowsTheNumbersBeyondItsTopsUpperSides) {
  const double depth = 78;  // three layers drawn 13 pixels deep, at 30 degrees
  const StructuredBox box(AxisOrder::Zyx, AxisLines::uniform(25, 0, widthWith(depth)),
                          AxisLines::uniform(1, 0, 8.2), AxisLines::uniform(3, 0, depth));
  const std::string svg = pictureOf(box);
  ASSERT_NEAR(attribute(svg, "width"), 640.0, 1.0) << "a unit is no longer a pixel";
  EXPECT_TRUE(groupText(svg, "element-numbers").empty());
  // Along the upper left side 6, 7 and 8; along the back 5 + 8 x for x = 0 .. 11 (from x = 12
  // the numbers have three digits), and the back corner 205, in the border's corner.
  std::map<std::int64_t, int> nodes{{6, 1}, {7, 1}, {8, 1}, {205, 1}};
  for (std::int64_t x = 0; x <= 11; ++x) {
    nodes[5 + 8 * x] = 1;
  }
  EXPECT_EQ(numbersIn(svg, "node-numbers"), nodes);
}

// A box described or read node by node: the same picture, the outline from its corners or from
// every node of its faces, each cell from its lines or its nodes' positions.
TEST(BoxPicture, IsTheSameFromTheLinesAsFromTheNodes) {
  for (const std::string_view name : rectmesh::testing::sampleBoxNames()) {
    const StructuredBox box = rectmesh::testing::makeSampleBox(name);
    const io::BoxSource source(box);
    const std::string described = pictureOf(source);
    EXPECT_FALSE(described.empty());
    EXPECT_TRUE(described == pictureOf(NodesOnly(source))) << name;
  }
}

TEST(BoxPicture, OfABoxWithoutItsFacesIsRefusedBeforeWriting) {
  const StructuredBox box = rectmesh::testing::makeSampleBox("1x1x1");
  const io::BoxSource source(box);
  io::DiscardingSink sink;
  EXPECT_THROW(io::writeSvg(sink, NodesOnly(source, false)), std::invalid_argument);
  EXPECT_EQ(sink.bytes(), 0U);
}

// Coordinates of either sign near the largest double: the extents and their projection are
// worked out in halves.
TEST(BoxPicture, AcrossTheRangeOfDoubleStaysFinite) {
  const double end = 8.9e307;
  const StructuredBox box(AxisOrder::Xyz, AxisLines::uniform(1, -end, end),
                          AxisLines::uniform(1, -end, end), AxisLines::uniform(1, -end, end));
  const std::string svg = pictureOf(box);
  EXPECT_EQ(svg.find("nan"), std::string::npos) << svg;
  EXPECT_EQ(svg.find("inf"), std::string::npos) << svg;
  EXPECT_EQ(attribute(svg, "width"), 640.0);
  const std::regex number(R"([0-9]+\.[0-9]{2})");
  const std::string polygons = groupText(svg, "front");
  for (auto match = std::sregex_iterator(polygons.begin(), polygons.end(), number);
       match != std::sregex_iterator(); ++match) {
    const double value = std::stod(match->str());
    EXPECT_TRUE(value >= 24 && value <= 616) << value;
  }
  EXPECT_EQ(numbersIn(svg, "element-numbers"), (std::map<std::int64_t, int>{{1, 3}}));
}

struct Refused {
  const char* name;
  std::int64_t layers;
  std::int64_t rows;
  std::int64_t columns;
  const char* limit;
};

void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.name; }

class BoxPictureLimit : public ::testing::TestWithParam<Refused> {};

TEST_P(BoxPictureLimit, RefusesMoreThan4096CellsAlongAnAxis) {
  const Refused& c = GetParam();
  const StructuredBox box(AxisOrder::Xyz, AxisLines::uniform(c.columns, 0, 1),
                          AxisLines::uniform(c.rows, 0, 1), AxisLines::uniform(c.layers, 0, 1));
  io::DiscardingSink sink;
  try {
    io::writeSvg(sink, io::BoxSource(box));
    FAIL() << c.name << " was drawn";
  } catch (const std::length_error& error) {
    EXPECT_EQ(std::string(error.what()),
              std::string("svg: a ") + c.limit +
                  ", more than 4096: a picture of more than 4096 cells along a side draws none "
                  "of them");
  }
  EXPECT_EQ(sink.bytes(), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    EachAxis, BoxPictureLimit,
    ::testing::Values(Refused{"layers", 4097, 1, 2, "4097 x 1 x 2 mesh has 4097 layers"},
                      Refused{"rows", 3, 4097, 1, "3 x 4097 x 1 mesh has 4097 rows"},
                      Refused{"columns", 1, 2, 4097, "1 x 2 x 4097 mesh has 4097 columns"}),
    [](const ::testing::TestParamInfo<Refused>& param) { return std::string(param.param.name); });

TEST(BoxPictureLimit, DrawsFourThousandAndNinetySixLayers) {
  const StructuredBox box(AxisOrder::Xyz, AxisLines::uniform(1, 0, 1), AxisLines::uniform(1, 0, 1),
                          AxisLines::uniform(4096, 0, 4096));
  const std::string svg = pictureOf(box);
  EXPECT_EQ(polygonsIn(groupText(svg, "top")), 4096U);
  EXPECT_EQ(polygonsIn(groupText(svg, "right")), 4096U);
  EXPECT_EQ(polygonsIn(groupText(svg, "front")), 1U);
  EXPECT_EQ(attribute(svg, "width"), 4096.0);
}

}  // namespace
