// The SVG writer's picture of a box: its three faces' cells drawn once each, back to front; its
// numbers at both sides of each room's threshold; the same bytes from a box's lines as from its
// nodes; positions at the ends of the range of double; the limit along each axis.

#include <rectmesh/io/formats/svg_writer.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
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
#include <rectmesh/mesh/structured_mesh.hpp>

#include "discarding_sink.hpp"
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

std::string pictureOf(const StructuredBox& box) { return pictureOf(io::StructuredSource<3>(box)); }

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

// A box's StructuredSource that does not say it is a box, so that the picture is read node by node;
// with hasSides as told.
class NodesOnly final : public io::MeshSource {
 public:
  explicit NodesOnly(const io::StructuredSource<3>& box, bool sides = true)
      : inner(box), faces(sides) {}

  [[nodiscard]] rectmesh::CellType cellType() const noexcept override { return inner.cellType(); }
  [[nodiscard]] std::int64_t layers() const noexcept override { return inner.layers(); }
  [[nodiscard]] std::int64_t rows() const noexcept override { return inner.rows(); }
  [[nodiscard]] std::int64_t columns() const noexcept override { return inner.columns(); }
  [[nodiscard]] std::int64_t nodeCount() const noexcept override { return inner.nodeCount(); }
  void elementNodes(rectmesh::GlobalNumber first,
                    std::span<rectmesh::GlobalNumber> out) const override {
    inner.elementNodes(first, out);
  }
  void nodePositions(rectmesh::GlobalNumber first, std::span<rectmesh::Point3> out) const override {
    inner.nodePositions(first, out);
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
                 std::span<rectmesh::SideFace> out) const override {
    inner.sideFaces(side, offset, out);
  }

 private:
  const io::StructuredSource<3>& inner;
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

// sidesOf(3) of one cell, strips along each axis, and faces of more cells than a block holds.
INSTANTIATE_TEST_SUITE_P(Shapes, BoxFaces,
                         ::testing::Values(Sizes{1, 1, 1}, Sizes{2, 3, 4}, Sizes{7, 1, 1},
                                           Sizes{1, 6, 1}, Sizes{1, 1, 5}, Sizes{70, 2, 65},
                                           Sizes{3, 80, 60}));

// A case: node lines along each axis, drawn a pixel a unit on the usual canvas (the picture's
// long side is 592 units: the x extent and the depth's part of it across, or the y extent and
// its quarter of the depth), the number looked for, how many times it is drawn and the canvas's
// long side.
struct Threshold {
  const char* what;
  std::vector<double> xs;
  std::vector<double> ys;
  std::vector<double> zs;
  const char* group;
  std::int64_t number;
  int drawn;
  double canvas;
};

void PrintTo(const Threshold& threshold, std::ostream* out) { *out << threshold.what; }

class BoxLabelThresholds : public ::testing::TestWithParam<Threshold> {};

TEST_P(BoxLabelThresholds, DrawANumberOnlyWhereItFits) {
  const Threshold& c = GetParam();
  const std::string svg = pictureOf(explicitBox(c.xs, c.ys, c.zs));
  EXPECT_EQ(std::max(attribute(svg, "width"), attribute(svg, "height")), c.canvas);
  const std::map<std::int64_t, int> numbers = numbersIn(svg, c.group);
  EXPECT_EQ(numbers.contains(c.number) ? numbers.at(c.number) : 0, c.drawn) << svg;
}

// The drawing (a 24-pixel border around it) grows, in whole pixels, until the cell of size
// pixels holds a number that needs need: 592 need / size rounded up.
double grownTo(double need, double size) { return std::ceil(592 * need / size) + 48; }

// An element's number of one digit is 7.2 + 2 × 2 pixels across and 12 + 2 × 2 up, centred in
// the face: a top cell (sides across and at 30 degrees) needs 16 up and 11.2 + 16 / tan 30° =
// 38.91 across; a right cell (upright sides) 11.2 across and 16 + 11.2 tan 30° = 22.47 up. A face
// is numbered wholly or not at all, and where its cells are just too small the picture grows
// just enough for them; the other faces' cells are large enough at the usual size. A front cell
// (11.2 across, 16 up) shares its width with a top cell and its height with a right cell, whose
// numbers need more, so that the front grows nothing of its own. A node's number, 3 + 6 per digit
// + 2 pixels across and 3 + 10 + 2 up, sits 3 pixels above a side that rises from its node by
// tan 30° a pixel across: in a top cell, right of its node at the cell's lower right corner, one
// digit needs 15 + 9 tan 30° = 20.20 up, more than the 16 of the cell's element number. The
// other rooms (a front or right cell, the border) need less than the element numbers beside
// them. Nodes are numbered all or none: a room too small leaves every node unnumbered, and grows
// nothing.
INSTANTIATE_TEST_SUITE_P(BothSides, BoxLabelThresholds,
                         ::testing::Values(Threshold{"top element 1 in 38.95 px across",
                                                     {0, 38.95, widthWith(100)},
                                                     {0, 100},
                                                     {0, 100},
                                                     "element-numbers",
                                                     1,
                                                     2,
                                                     640},
                                           Threshold{"top element 1 in 38.87 px across",
                                                     {0, 38.87, widthWith(100)},
                                                     {0, 100},
                                                     {0, 100},
                                                     "element-numbers",
                                                     1,
                                                     2,
                                                     grownTo(11.2 + 16 * std::sqrt(3.0), 38.87)},
                                           Threshold{"top element 1 in 16.05 px up",
                                                     {0, 100, widthWith(64.2)},
                                                     {0, 100},
                                                     {0, 64.2},
                                                     "element-numbers",
                                                     1,
                                                     2,
                                                     640},
                                           Threshold{"top element 1 in 15.95 px up",
                                                     {0, 100, widthWith(63.8)},
                                                     {0, 100},
                                                     {0, 63.8},
                                                     "element-numbers",
                                                     1,
                                                     2,
                                                     grownTo(16, 15.95)},
                                           Threshold{"right element 1 in 22.5 px up",
                                                     {0, 100},
                                                     {0, 22.5, 567},
                                                     {0, 100},
                                                     "element-numbers",
                                                     1,
                                                     2,
                                                     640},
                                           Threshold{"right element 1 in 22.43 px up",
                                                     {0, 100},
                                                     {0, 22.43, 567},
                                                     {0, 100},
                                                     "element-numbers",
                                                     1,
                                                     2,
                                                     grownTo(16 + 11.2 / std::sqrt(3.0), 22.43)},
                                           Threshold{"top node 8 in 20.25 px up",
                                                     {0, widthWith(81)},
                                                     {0, 40},
                                                     {0, 81},
                                                     "node-numbers",
                                                     8,
                                                     1,
                                                     640},
                                           Threshold{"top node 8 in 20.15 px up",
                                                     {0, widthWith(80.6)},
                                                     {0, 40},
                                                     {0, 80.6},
                                                     "node-numbers",
                                                     8,
                                                     0,
                                                     640}));

// A thin or flat box: cells along x, y and z, and whether every face it shows holds its numbers
// on a canvas within the largest.
struct ThinBox {
  std::int64_t x;
  std::int64_t y;
  std::int64_t z;
  bool everyFace;
};

void PrintTo(const ThinBox& box, std::ostream* out) {
  *out << box.x << " x " << box.y << " x " << box.z;
}

using Quad = std::array<std::array<double, 2>, 4>;

// The polygons of the group of class name.
std::vector<Quad> polygonsOf(const std::string& svg, const std::string& name) {
  std::vector<Quad> quads;
  const std::string group = groupText(svg, name);
  const std::string number = "([-0-9.]+),([-0-9.]+)";
  const std::regex polygon("<polygon points=\"" + number + " " + number + " " + number + " " +
                           number + "\"/>");
  for (auto match = std::sregex_iterator(group.begin(), group.end(), polygon);
       match != std::sregex_iterator(); ++match) {
    Quad quad{};
    for (std::size_t corner = 0; corner < 4; ++corner) {
      quad.at(corner) = {std::stod((*match)[(2 * corner) + 1]),
                         std::stod((*match)[(2 * corner) + 2])};
    }
    quads.push_back(quad);
  }
  return quads;
}

// Whether the point lies in the convex quadrilateral, its sides counting as inside.
bool insideQuad(const Quad& quad, double x, double y) {
  double lowest = 0;
  double highest = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const auto& from = quad.at(k);
    const auto& to = quad.at((k + 1) % 4);
    const double side = (to[0] - from[0]) * (y - from[1]) - (to[1] - from[1]) * (x - from[0]);
    lowest = std::min(lowest, side);
    highest = std::max(highest, side);
  }
  return lowest >= -1e-6 || highest <= 1e-6;
}

class ThinBoxes : public ::testing::TestWithParam<ThinBox> {};

// Each face's cells are numbered all or none, each number inside its cell (the box of its digits,
// 7.2 pixels each by 12, its middle a third of the font above the baseline), and the nodes all
// or none; the canvas grows no further than the largest.
TEST_P(ThinBoxes, NumberEachFaceAndTheNodesWhollyOrNotAtAll) {
  const ThinBox& c = GetParam();
  const StructuredBox box(AxisOrder::Xyz, AxisLines::uniform(c.x, 0, static_cast<double>(c.x)),
                          AxisLines::uniform(c.y, 0, static_cast<double>(c.y)),
                          AxisLines::uniform(c.z, 0, static_cast<double>(c.z)));
  const std::string svg = pictureOf(box);
  EXPECT_LE(std::max(attribute(svg, "width"), attribute(svg, "height")), 4096.0);
  const std::array<std::string, 3> faces{"top", "right", "front"};
  std::array<std::vector<Quad>, 3> cells;
  for (std::size_t face = 0; face < faces.size(); ++face) {
    cells.at(face) = polygonsOf(svg, faces.at(face));
  }
  std::array<std::size_t, 3> numbered{};
  const std::string group = groupText(svg, "element-numbers");
  const std::regex text(R"re(<text x="([-0-9.]+)" y="([-0-9.]+)">([0-9]+)</text>)re");
  for (auto match = std::sregex_iterator(group.begin(), group.end(), text);
       match != std::sregex_iterator(); ++match) {
    const double x = std::stod((*match)[1]);
    const double y = std::stod((*match)[2]) - 12 * 0.35;
    const double half = 3.6 * static_cast<double>((*match)[3].length());
    std::size_t holding = 0;
    for (std::size_t face = 0; face < faces.size(); ++face) {
      for (const Quad& cell : cells.at(face)) {
        if (insideQuad(cell, x - half, y - 6) && insideQuad(cell, x + half, y - 6) &&
            insideQuad(cell, x - half, y + 6) && insideQuad(cell, x + half, y + 6)) {
          ++numbered.at(face);
          ++holding;
        }
      }
    }
    EXPECT_EQ(holding, 1U) << "number " << (*match)[3] << " at (" << x << ", " << y << ")";
  }
  bool every = true;
  for (std::size_t face = 0; face < faces.size(); ++face) {
    EXPECT_TRUE(numbered.at(face) == 0 || numbered.at(face) == cells.at(face).size())
        << faces.at(face) << ": " << numbered.at(face) << " of " << cells.at(face).size();
    every = every && numbered.at(face) == cells.at(face).size();
  }
  EXPECT_EQ(every, c.everyFace);
  // The nodes shown: all but those behind the top, the right and the front.
  const auto shown =
      static_cast<std::size_t>(((c.x + 1) * (c.y + 1) * (c.z + 1)) - (c.x * c.y * c.z));
  const std::size_t nodes = numbersIn(svg, "node-numbers").size();
  EXPECT_TRUE(nodes == 0 || nodes == shown) << nodes << " of " << shown << " nodes numbered";
}

// Strips of 40 along each axis hold two-digit numbers once the canvas grows; strips of 200 cannot
// on any canvas, so their long faces have none (the 1-cell face keeps its own); a flat box grows
// for its thin right face's three-digit numbers.
INSTANTIATE_TEST_SUITE_P(Shapes, ThinBoxes,
                         ::testing::Values(ThinBox{40, 1, 1, true}, ThinBox{1, 1, 40, true},
                                           ThinBox{1, 40, 1, true}, ThinBox{1, 1, 200, false},
                                           ThinBox{200, 1, 1, false}, ThinBox{30, 30, 1, true}));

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

// Cells of 8 pixels hold no number, and growing the canvas up to its largest would not make room
// for them: no element is numbered, and no node either, though the border beyond the outline's
// right and upper sides has room for some (61, 122, 183 and 244): nodes are numbered all or none.
TEST(BoxLabels, CellsTooSmallForNumbersLeaveEveryNodeUnnumbered) {
  // Cells 8 pixels across and deep, 160 high.
  const StructuredBox box(AxisOrder::Xyz, AxisLines::uniform(60, 0, 60),
                          AxisLines::uniform(3, 0, 60), AxisLines::uniform(60, 0, 120));
  const std::string svg = pictureOf(box);
  EXPECT_TRUE(groupText(svg, "element-numbers").empty());
  EXPECT_TRUE(groupText(svg, "node-numbers").empty());
}

// Cells 7 pixels across and 3 deep on a canvas at its largest: no number fits in any cell, so
// none is drawn, not even those of the nodes beyond the right face's back side (401, 802, 1203
// and the top's corner 1604), whose rows 700 pixels high would hold them.
TEST(BoxLabels, ABoxTooFineForNumbersInItsCellsHasNoNumberAtAll) {
  const StructuredBox box(AxisOrder::Xyz, AxisLines::uniform(400, 0, 400),
                          AxisLines::uniform(3, 0, 300), AxisLines::uniform(400, 0, 400));
  const std::string svg = pictureOf(box);
  EXPECT_EQ(attribute(svg, "width"), 4096.0);
  EXPECT_TRUE(groupText(svg, "element-numbers").empty());
  EXPECT_TRUE(groupText(svg, "node-numbers").empty());
}

// A flat box whose cells are 8.2 pixels high on the usual canvas: the right face's cells, 11.26
// pixels across, need 16 + 18.4 tan 30° = 26.62 up for the two-digit numbers of its elements (25,
// 50 and 75), the most of any face, so the picture grows until its drawing is
// 592 × 26.62 / 8.2 pixels long, rounded up, and every element's number is drawn on each face
// it shows (the top's 75, the right's 3, the front's 25). Its top's cells are then
// 6.5 × 1923 / 592 = 21.11 pixels up, too low for the three-digit numbers of the nodes at their
// lower right corners (15 + 21 tan 30° = 27.12 up): no node is numbered, not even the one-digit
// ones along the top's upper left side that the border would hold.
TEST(BoxLabels, AFlatBoxGrowsUntilItsRightFacesNumbersFit) {
  const double depth = 78;  // three layers drawn 13 pixels deep, at 30 degrees
  const StructuredBox box(AxisOrder::Zyx, AxisLines::uniform(25, 0, widthWith(depth)),
                          AxisLines::uniform(1, 0, 8.2), AxisLines::uniform(3, 0, depth));
  const std::string svg = pictureOf(box);
  EXPECT_EQ(attribute(svg, "width"), std::ceil(592 * (16 + 18.4 / std::sqrt(3.0)) / 8.2) + 48);
  std::map<std::int64_t, int> elements;
  for (std::int64_t element = 1; element <= 75; ++element) {
    // Every element is on the top (one row); those of x = 24 on the right, of z = 2 in front.
    const std::int64_t x = (element - 1) % 25;
    const std::int64_t z = (element - 1) / 25;
    elements[element] = 1 + (x == 24 ? 1 : 0) + (z == 2 ? 1 : 0);
  }
  EXPECT_EQ(numbersIn(svg, "element-numbers"), elements);
  EXPECT_TRUE(groupText(svg, "node-numbers").empty());
}

// A box described or read node by node: the same picture, the outline from its corners or from
// every node of its faces, each cell from its lines or its nodes' positions.
TEST(BoxPicture, IsTheSameFromTheLinesAsFromTheNodes) {
  for (const std::string_view name : rectmesh::testing::sampleBoxNames()) {
    const StructuredBox box = rectmesh::testing::makeSampleBox(name);
    const io::StructuredSource<3> source(box);
    const std::string described = pictureOf(source);
    EXPECT_FALSE(described.empty());
    EXPECT_TRUE(described == pictureOf(NodesOnly(source))) << name;
  }
}

TEST(BoxPicture, OfABoxWithoutItsFacesIsRefusedBeforeWriting) {
  const StructuredBox box = rectmesh::testing::makeSampleBox("1x1x1");
  const io::StructuredSource<3> source(box);
  rectmesh::bench::DiscardingSink sink;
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
  rectmesh::bench::DiscardingSink sink;
  try {
    io::writeSvg(sink, io::StructuredSource<3>(box));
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
