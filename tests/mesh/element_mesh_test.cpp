#include <rectmesh/mesh/element_mesh.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <rectmesh/elements/rect_element.hpp>
#include "cout_capture.hpp"
#include "grid_numbering.hpp"
#include "mesh_nodes.hpp"

namespace rectmesh::test {
namespace {

// Logs the first node number of every element object as it is destroyed, so the order of
// destruction can be read back.
class LoggingElement final : public RectElement {
 public:
  LoggingElement() = default;
  LoggingElement(const LoggingElement&) = default;
  LoggingElement& operator=(const LoggingElement&) = default;
  ~LoggingElement() {
    NodeArray numbers{};
    getNodes(numbers);
    destroyed.push_back(numbers[0]);
  }

  static inline std::vector<NodeNumber> destroyed;
};

TEST(ElementMesh, ThreeByOneReportsOnceWhenBuiltAndOncePerElementWhenNumbered) {
  CoutCapture capture;
  ElementMesh<RectElement> mesh(3, 1);
  EXPECT_EQ(capture.take(), SizeReport) << "only the fill value reports";
  ASSERT_EQ(mesh.elementCount(), 3);
  EXPECT_EQ(nodesOf(mesh), (std::vector<NodeArray>(3, NodeArray{0, 0, 0, 0})));

  mesh.generate();
  EXPECT_EQ(capture.take(), sizeReports(3));
  EXPECT_EQ(nodesOf(mesh), (std::vector<NodeArray>{{1, 2, 4, 3}, {3, 4, 6, 5}, {5, 6, 8, 7}}));
}

TEST(ElementMesh, TwoByThreeNumbersRowByRow) {
  CoutCapture capture;
  ElementMesh<RectElement> mesh(2, 3);
  mesh.generate();
  EXPECT_EQ(capture.take(), sizeReports(1 + 6));
  EXPECT_EQ(nodesOf(mesh), (std::vector<NodeArray>{{1, 2, 6, 5},
                                                   {2, 3, 7, 6},
                                                   {3, 4, 8, 7},
                                                   {5, 6, 10, 9},
                                                   {6, 7, 11, 10},
                                                   {7, 8, 12, 11}}));
}

TEST(ElementMesh, GeneratedGridsAreSound) {
  CoutCapture capture;
  for (std::int32_t rows = 1; rows <= 6; ++rows) {
    for (std::int32_t columns = 1; columns <= 6; ++columns) {
      ElementMesh<RectElement> mesh(rows, columns);
      mesh.generate();
      EXPECT_TRUE(isSoundGridNumbering(nodesOf(mesh), rows, columns)) << rows << " x " << columns;
    }
  }
}

TEST(ElementMesh, GeneratingAgainKeepsTheNumbersAndReportsOncePerElement) {
  CoutCapture capture;
  ElementMesh<RectElement> mesh(2, 3);
  mesh.generate();
  const std::vector<NodeArray> first = nodesOf(mesh);
  capture.take();
  mesh.generate();
  EXPECT_EQ(capture.take(), sizeReports(6));
  EXPECT_EQ(nodesOf(mesh), first);
}

TEST(ElementMesh, ElementGivesTheEntryInPlace) {
  CoutCapture capture;
  ElementMesh<RectElement> mesh(1, 2);
  mesh.element(1)->setNodes(NodeArray{9, 9, 9, 9});
  EXPECT_EQ(nodesOf(mesh), (std::vector<NodeArray>{{0, 0, 0, 0}, {9, 9, 9, 9}}));
}

TEST(ElementMesh, DestructionReportsEveryElementInIndexOrder) {
  LoggingElement::destroyed.clear();
  CoutCapture capture;
  {
    ElementMesh<LoggingElement> mesh(3, 1);
    mesh.generate();
    capture.take();
    LoggingElement::destroyed.clear();
  }
  EXPECT_EQ(capture.take(), sizeReports(3));
  EXPECT_EQ(LoggingElement::destroyed, (std::vector<NodeNumber>{1, 3, 5}));
}

TEST(ElementMesh, BuildAndGenerateDestroyTheFillValueAndEachWorkingElement) {
  LoggingElement::destroyed.clear();
  CoutCapture capture;
  ElementMesh<LoggingElement> mesh(2, 2);
  EXPECT_EQ(LoggingElement::destroyed, (std::vector<NodeNumber>{0}));
  mesh.generate();
  EXPECT_EQ(LoggingElement::destroyed, (std::vector<NodeNumber>{0, 1, 2, 4, 5}));
}

struct EmptyMesh {
  std::int32_t rows;
  std::int32_t columns;
};

void PrintTo(const EmptyMesh& mesh, std::ostream* out) {
  *out << mesh.rows << " x " << mesh.columns;
}

class ElementMeshWithoutElements : public ::testing::TestWithParam<EmptyMesh> {};

TEST_P(ElementMeshWithoutElements, ReportsTheFillValueOnlyAndNeverAsksTheRule) {
  CoutCapture capture;
  {
    ElementMesh<RectElement> mesh(GetParam().rows, GetParam().columns);
    EXPECT_EQ(mesh.elementCount(), 0);
    EXPECT_EQ(capture.take(), SizeReport);
    // With 0 columns the rule has row length 0 and would throw if it were asked.
    EXPECT_NO_THROW(mesh.generate());
    EXPECT_EQ(capture.take(), "");
  }
  EXPECT_EQ(capture.take(), "") << "destruction reports no element";
}

INSTANTIATE_TEST_SUITE_P(Table, ElementMeshWithoutElements,
                         ::testing::Values(EmptyMesh{0, 0}, EmptyMesh{0, 5}, EmptyMesh{4, 0},
                                           EmptyMesh{std::numeric_limits<std::int32_t>::max(), 0}));

TEST(ElementMesh, RefusedDimensionsBuildNothing) {
  CoutCapture capture;
  try {
    const ElementMesh<RectElement> mesh(-1, 3);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find("rows must not be negative, got -1"),
              std::string::npos)
        << error.what();
  }
  EXPECT_THROW(ElementMesh<RectElement>(2, -4), std::invalid_argument);
  EXPECT_THROW(ElementMesh<RectElement>(46340, 46340), std::length_error);
  EXPECT_EQ(capture.take(), "") << "no fill value was made";
}

}  // namespace
}  // namespace rectmesh::test
