// The SVG writer's layout at both sides of each of its thresholds: when an element's number fits
// its cell, when a node's number fits beside its node, how far the canvas grows for thin meshes;
// and positions at the ends of the range of double.

#include <rectmesh/io/formats/svg_writer.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/grid_geometry.hpp>
#include <rectmesh/mesh/node_positions.hpp>
#include <rectmesh/mesh/numerator.hpp>

#include "sample_meshes.hpp"

namespace {

using rectmesh::testing::SampleMesh;

SampleMesh rowRule(std::int32_t rows, std::int32_t columns, const rectmesh::GridGeometry& lines) {
  rectmesh::ElementMesh<rectmesh::QuadCell> mesh(
      rows, columns, std::make_unique<rectmesh::ConcreteNumerator>(columns));
  mesh.generate();
  std::vector<rectmesh::Point> positions = rectmesh::nodePositions(mesh, lines);
  rectmesh::BoundarySets boundary = rectmesh::boundarySets(mesh);
  return {std::move(mesh), std::move(positions), std::move(boundary)};
}

SampleMesh withLines(std::vector<double> xs, std::vector<double> ys) {
  const auto columns = static_cast<std::int32_t>(xs.size() - 1);
  const auto rows = static_cast<std::int32_t>(ys.size() - 1);
  return rowRule(
      rows, columns,
      rectmesh::GridGeometry::explicitLines(rows, columns, std::move(xs), std::move(ys)));
}

std::string written(const rectmesh::io::MeshData<2>& data) {
  std::ostringstream out;
  rectmesh::io::writeMesh(out, rectmesh::io::Format::Svg, data);
  return std::move(out).str();
}

// The numbers drawn in the group of class name ("element-numbers", "node-numbers").
std::set<std::int64_t> numbersIn(const std::string& svg, const std::string& name) {
  std::set<std::int64_t> numbers;
  const std::size_t start = svg.find("<g class=\"" + name + "\"");
  if (start == std::string::npos) {
    return numbers;
  }
  const std::string group = svg.substr(start, svg.find("</g>", start) - start);
  const std::regex text(R"(<text x="[-0-9.]+" y="[-0-9.]+">([0-9]+)</text>)");
  for (auto match = std::sregex_iterator(group.begin(), group.end(), text);
       match != std::sregex_iterator(); ++match) {
    numbers.insert(std::stoll((*match)[1]));
  }
  return numbers;
}

double attribute(const std::string& svg, const std::string& name) {
  std::smatch match;
  EXPECT_TRUE(std::regex_search(svg, match, std::regex(" " + name + "=\"([0-9.]+)\"")))
      << name << " in " << svg.substr(0, 200);
  return std::stod(match[1]);
}

// The corners of the first polygon, as drawn.
std::vector<std::pair<double, double>> firstPolygon(const std::string& svg) {
  std::smatch match;
  EXPECT_TRUE(std::regex_search(svg, match, std::regex("<polygon points=\"([^\"]+)\"")));
  std::vector<std::pair<double, double>> corners;
  std::istringstream in(match[1]);
  for (std::string corner; in >> corner;) {
    const std::size_t comma = corner.find(',');
    corners.emplace_back(std::stod(corner.substr(0, comma)), std::stod(corner.substr(comma + 1)));
  }
  return corners;
}

// A case: node lines (the long side 592 units, so that a unit is a pixel in a canvas of the
// usual 640), which number is looked for and whether it is drawn.
struct Threshold {
  const char* what;
  std::vector<double> xs;
  std::vector<double> ys;
  const char* group;
  std::int64_t number;
  bool drawn;
};

void PrintTo(const Threshold& threshold, std::ostream* out) { *out << threshold.what; }

class LabelThresholds : public ::testing::TestWithParam<Threshold> {};

TEST_P(LabelThresholds, DrawANumberOnlyWhereItFits) {
  const Threshold& c = GetParam();
  const SampleMesh sample = withLines(c.xs, c.ys);
  const std::string svg = written(sample.data());
  ASSERT_EQ(std::max(attribute(svg, "width"), attribute(svg, "height")), 640.0)
      << "a unit is no longer a pixel";
  EXPECT_EQ(numbersIn(svg, c.group).contains(c.number), c.drawn) << svg;
}

// An element's number of one digit needs 7.2 + 2 × 2 pixels across and 12 + 2 × 2 up; one of
// two digits 18.4 across. A node's number of one digit needs 3 + 6 + 2 pixels across, 3 + 10 + 2
// up, and 4 pixels clear of its cell's number: in a square cell that is 33.2 pixels.
INSTANTIATE_TEST_SUITE_P(
    BothSides, LabelThresholds,
    ::testing::Values(
        Threshold{
            "element 1 in 11.25 px across", {0, 11.25, 592}, {0, 100}, "element-numbers", 1, true},
        Threshold{
            "element 1 in 11.15 px across", {0, 11.15, 592}, {0, 100}, "element-numbers", 1, false},
        Threshold{
            "element 1 in 16.05 px up", {0, 100}, {0, 16.05, 592}, "element-numbers", 1, true},
        Threshold{
            "element 1 in 15.95 px up", {0, 100}, {0, 15.95, 592}, "element-numbers", 1, false},
        Threshold{"element 9 in 15 px across",
                  {0, 15, 30, 45, 60, 75, 90, 105, 120, 135, 150},
                  {0, 592},
                  "element-numbers",
                  9,
                  true},
        Threshold{"element 10 in 15 px across",
                  {0, 15, 30, 45, 60, 75, 90, 105, 120, 135, 150},
                  {0, 592},
                  "element-numbers",
                  10,
                  false},
        Threshold{"node 1 in 11.05 px across", {0, 11.05, 592}, {0, 100}, "node-numbers", 1, true},
        Threshold{"node 1 in 10.95 px across", {0, 10.95, 592}, {0, 100}, "node-numbers", 1, false},
        Threshold{
            "node 4 above 11.05 px across", {0, 11.05, 592}, {0, 100}, "node-numbers", 4, true},
        Threshold{
            "node 4 above 10.95 px across", {0, 10.95, 592}, {0, 100}, "node-numbers", 4, false},
        Threshold{"node 1 in 15.05 px up", {0, 100}, {0, 15.05, 592}, "node-numbers", 1, true},
        Threshold{"node 1 in 14.95 px up", {0, 100}, {0, 14.95, 592}, "node-numbers", 1, false},
        Threshold{
            "node 2 right of 15.05 px up", {0, 100}, {0, 15.05, 592}, "node-numbers", 2, true},
        Threshold{
            "node 2 right of 14.95 px up", {0, 100}, {0, 14.95, 592}, "node-numbers", 2, false},
        Threshold{"node 1 beside element 1 in 33.25 px square",
                  {0, 33.25, 592},
                  {0, 33.25},
                  "node-numbers",
                  1,
                  true},
        Threshold{"node 1 beside element 1 in 33.15 px square",
                  {0, 33.15, 592},
                  {0, 33.15},
                  "node-numbers",
                  1,
                  false},
        Threshold{"element 1 in 33.15 px square",
                  {0, 33.15, 592},
                  {0, 33.15},
                  "element-numbers",
                  1,
                  true}));

// A thin mesh of unit cells, and the canvas it gets.
struct Canvas {
  std::int32_t rows;
  std::int32_t columns;
  double width;
  double height;
  double cell;  // the first cell's side in pixels
};

void PrintTo(const Canvas& canvas, std::ostream* out) {
  *out << canvas.rows << "x" << canvas.columns;
}

class CanvasGrowth : public ::testing::TestWithParam<Canvas> {};

TEST_P(CanvasGrowth, HoldsEveryElementNumberOrKeepsCellsOfEightPixelsUpToTheLargestSide) {
  const Canvas& c = GetParam();
  const SampleMesh sample =
      rowRule(c.rows, c.columns,
              rectmesh::GridGeometry::uniform(c.rows, c.columns,
                                              rectmesh::Box{.x0 = 0,
                                                            .y0 = 0,
                                                            .x1 = static_cast<double>(c.columns),
                                                            .y1 = static_cast<double>(c.rows)}));
  const std::string svg = written(sample.data());
  EXPECT_EQ(attribute(svg, "width"), c.width);
  EXPECT_EQ(attribute(svg, "height"), c.height);
  const auto corners = firstPolygon(svg);
  ASSERT_EQ(corners.size(), 4U);
  EXPECT_NEAR(corners[1].first - corners[0].first, c.cell, 0.011);
  EXPECT_NEAR(corners[0].second - corners[3].second, c.cell, 0.011);
}

// The usual canvas holds 592 pixels between borders of 24, 29 from a thousand nodes on (their
// numbers are longer). Cells too small for any element's number grow, whole pixels of drawing,
// until the longest fits (18.4 pixels for two digits, 25.6 for three), while the canvas stays
// within 4096: up to 158 cells of three digits. Beyond, cells keep 8 pixels up to 4096.
INSTANTIATE_TEST_SUITE_P(BothSides, CanvasGrowth,
                         ::testing::Values(Canvas{1, 74, 1411, 67, 18.419},
                                           Canvas{75, 1, 67, 1429, 18.413},
                                           Canvas{1, 158, 4095, 74, 25.614},
                                           Canvas{1, 159, 1320, 56, 8}, Canvas{1, 504, 4090, 66, 8},
                                           Canvas{1, 505, 4096, 66, 7.996},
                                           Canvas{1, 2000, 4096, 61, 2.019}));

// A thin mesh of unit cells: the numbers of every element and of every node of the top and right
// sides (the bottom ones would crowd their cells' numbers), or none of either when they cannot
// fit in the largest canvas; each element's number inside its cell.
struct ThinMesh {
  std::int32_t rows;
  std::int32_t columns;
  bool numbered;
};

void PrintTo(const ThinMesh& mesh, std::ostream* out) { *out << mesh.rows << "x" << mesh.columns; }

class ThinMeshNumbers : public ::testing::TestWithParam<ThinMesh> {};

TEST_P(ThinMeshNumbers, AreAllOrNoneOfEachKind) {
  const ThinMesh& c = GetParam();
  const SampleMesh sample =
      rowRule(c.rows, c.columns,
              rectmesh::GridGeometry::uniform(c.rows, c.columns,
                                              rectmesh::Box{.x0 = 0,
                                                            .y0 = 0,
                                                            .x1 = static_cast<double>(c.columns),
                                                            .y1 = static_cast<double>(c.rows)}));
  const std::string svg = written(sample.data());
  EXPECT_LE(std::max(attribute(svg, "width"), attribute(svg, "height")), 4096.0);
  const std::int64_t elements = std::int64_t{c.rows} * c.columns;
  std::set<std::int64_t> sides;
  for (std::int64_t row = 0; row <= c.rows; ++row) {
    for (std::int64_t column = 0; column <= c.columns; ++column) {
      if (row == c.rows || column == c.columns) {
        sides.insert(row * (c.columns + 1) + column + 1);
      }
    }
  }
  std::set<std::int64_t> all;
  for (std::int64_t element = 1; element <= elements; ++element) {
    all.insert(element);
  }
  EXPECT_EQ(numbersIn(svg, "element-numbers"), c.numbered ? all : std::set<std::int64_t>{});
  EXPECT_EQ(numbersIn(svg, "node-numbers"), c.numbered ? sides : std::set<std::int64_t>{});
  // Element k's cell spans the k-th cell's side along the long axis, from the border.
  const auto corners = firstPolygon(svg);
  ASSERT_EQ(corners.size(), 4U);
  const double cell = corners[1].first - corners[0].first;
  const double border = corners[0].first;
  const std::size_t start = svg.find("<g class=\"element-numbers\"");
  const std::string group =
      start == std::string::npos ? "" : svg.substr(start, svg.find("</g>", start) - start);
  const std::regex text(R"re(<text x="([-0-9.]+)" y="([-0-9.]+)">([0-9]+)</text>)re");
  for (auto match = std::sregex_iterator(group.begin(), group.end(), text);
       match != std::sregex_iterator(); ++match) {
    const double along = std::stod((*match)[c.rows == 1 ? 1 : 2]);
    const std::int64_t number = std::stoll((*match)[3]);
    const double low = c.rows == 1
                           ? border + static_cast<double>(number - 1) * cell
                           : attribute(svg, "height") - border - static_cast<double>(number) * cell;
    EXPECT_GT(along, low) << "element " << number;
    EXPECT_LT(along, low + cell) << "element " << number;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ThinMeshNumbers,
                         ::testing::Values(ThinMesh{1, 40, true}, ThinMesh{40, 1, true},
                                           ThinMesh{1, 158, true}, ThinMesh{1, 159, false},
                                           ThinMesh{1, 200, false}, ThinMesh{200, 1, false}));

// 3 4
// 1 2
SampleMesh square(double low, double high) {
  SampleMesh sample = rowRule(1, 1, rectmesh::GridGeometry::uniform(1, 1, rectmesh::Box{}));
  sample.positions = {{low, low}, {high, low}, {low, high}, {high, high}};
  return sample;
}

TEST(SvgPositions, AcrossTheWholeRangeOfDoubleStayFinite) {
  for (const double end : {1e308, DBL_MAX}) {
    const SampleMesh sample = square(-end, end);
    const std::string svg = written(sample.data());
    EXPECT_EQ(svg.find("nan"), std::string::npos) << svg;
    EXPECT_EQ(svg.find("inf"), std::string::npos) << svg;
    EXPECT_EQ(attribute(svg, "width"), 640.0);
    EXPECT_EQ(attribute(svg, "height"), 640.0);
    const auto corners = firstPolygon(svg);
    const std::vector<std::pair<double, double>> expected{
        {24, 616}, {616, 616}, {616, 24}, {24, 24}};
    EXPECT_EQ(corners, expected) << end;
    EXPECT_EQ(numbersIn(svg, "element-numbers"), std::set<std::int64_t>{1});
  }
}

TEST(SvgPositions, AllAtOnePlaceAreDrawnAtTheBorder) {
  const std::string svg = written(square(5, 5).data());
  EXPECT_EQ(svg.find("nan"), std::string::npos) << svg;
  const std::vector<std::pair<double, double>> expected{{24, 24}, {24, 24}, {24, 24}, {24, 24}};
  EXPECT_EQ(firstPolygon(svg), expected);
}

TEST(SvgPositions, ThatAreNotFiniteAreRefusedBeforeWriting) {
  for (const double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    SampleMesh sample = square(0, 1);
    sample.positions[2].y = bad;
    std::ostringstream out;
    try {
      rectmesh::io::writeMesh(out, rectmesh::io::Format::Svg, sample.data());
      ADD_FAILURE() << bad << " was drawn";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(error.what(),
                "mesh data: node 3 is at y = " + std::string(std::isnan(bad) ? "nan" : "inf") +
                    ": a position must be finite");
    }
    EXPECT_TRUE(out.str().empty());
  }
}

}  // namespace

namespace {

std::set<std::int64_t> oneTo(std::int64_t count) {
  std::set<std::int64_t> numbers;
  for (std::int64_t k = 1; k <= count; ++k) {
    numbers.insert(k);
  }
  return numbers;
}

TEST(SvgPictures, AGradedMeshOfLargeCellsShowsEveryNumber) {
  // Cells from 55 to 205 pixels across, 60 to 140 up.
  const SampleMesh sample =
      rowRule(4, 6,
              rectmesh::GridGeometry::graded(
                  4, 6, rectmesh::Box{.x0 = 0, .y0 = 0, .x1 = 6, .y1 = 4}, 1.3, 1.3));
  const std::string svg = written(sample.data());
  EXPECT_EQ(numbersIn(svg, "element-numbers"), oneTo(24));
  EXPECT_EQ(numbersIn(svg, "node-numbers"), oneTo(35));
}

TEST(SvgPictures, CellsOfThirtyPixelsShowTheirNumbersAndTheBordersTheirNodes) {
  const SampleMesh sample = rowRule(
      12, 20,
      rectmesh::GridGeometry::uniform(12, 20, rectmesh::Box{.x0 = 0, .y0 = 0, .x1 = 20, .y1 = 12}));
  const std::string svg = written(sample.data());
  EXPECT_EQ(numbersIn(svg, "element-numbers"), oneTo(240));
  // Inside, a node's number would crowd its cell's; on the top and right sides it has the border.
  std::set<std::int64_t> border;
  for (std::int64_t node = 21; node <= 273; node += 21) {
    border.insert(node);
  }
  for (std::int64_t node = 253; node <= 273; ++node) {
    border.insert(node);
  }
  EXPECT_EQ(numbersIn(svg, "node-numbers"), border);
}

TEST(SvgPictures, CellsTooNarrowForAnyNumberLeaveTheRightBorderItsNodes) {
  // Cells of 0.75 pixels across and 118 up at the usual size, which would hold two digits only in
  // a canvas 25 times as tall as the largest: the picture keeps 8 pixels across (a canvas 4096
  // pixels high), no number fits inside, nor above the top row's cells, but every node of the
  // right side has the border beside it.
  const SampleMesh sample =
      rowRule(5, 2,
              rectmesh::GridGeometry::uniform(
                  5, 2, rectmesh::Box{.x0 = 0, .y0 = 0, .x1 = 0.0125, .y1 = 5}));
  const std::string svg = written(sample.data());
  EXPECT_EQ(numbersIn(svg, "element-numbers"), std::set<std::int64_t>{});
  EXPECT_EQ(numbersIn(svg, "node-numbers"), (std::set<std::int64_t>{3, 6, 9, 12, 15, 18}));
}

}  // namespace
