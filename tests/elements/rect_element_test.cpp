/*
 * Exercises RectElement with std::cout captured, since both printing and destruction write there.
 * Helpers read the nodes and the printed text through a reference to Element, and the fixture
 * compares the captured text with the expected number of destruction reports. Taking that text
 * empties it, so each check covers only what was written since the last take. Where reports are
 * counted, the elements live in inner blocks, which end before the check.
 */
#include <rectmesh/elements/rect_element.hpp>
#include <rectmesh/mesh/element_mesh.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <ostream>
#include <string>

#include "cout_capture.hpp"

namespace rectmesh::test {
namespace {

NodeArray nodesOf(const Element& element) {
  NodeArray nodes{};
  element.getNodes(nodes);
  return nodes;
}

// The inner capture receives what print writes, so the fixture's own capture still holds nothing
// but reports.
std::string printed(const Element& element) {
  CoutCapture capture;
  element.print();
  return capture.take();
}

class RectElementTest : public WithCapturedCout<> {
 protected:
  // Exactly count reports since the last look, each line flushed as it ended and nowhere else.
  void expectReports(std::size_t count, const char* what) {
    // Compared before take, which empties the text the line ends are counted in.
    EXPECT_EQ(capture.flushes(), lineEnds(capture.text())) << what;
    EXPECT_EQ(capture.take(), sizeReports(count)) << what;
  }
};

TEST_F(RectElementTest, FreshElementHoldsFourZerosAndPrintsThemWithoutLineEnd) {
  {
    const RectElement element;
    EXPECT_EQ(nodesOf(element), (NodeArray{0, 0, 0, 0}));
    EXPECT_EQ(printed(element), "0 0 0 0 ");
    EXPECT_EQ(capture.take(), "") << "construction writes nothing";
  }
  expectReports(1, "fresh element");
}

struct PrintCase {
  NodeArray nodes;
  std::string text;
};

// GoogleTest finds this by argument-dependent lookup and shows the expected text as the
// parameter's value.
void PrintTo(const PrintCase& printCase, std::ostream* out) {
  *out << '"' << printCase.text << '"';
}

class RectElementPrint : public WithCapturedCout<::testing::TestWithParam<PrintCase>> {};

TEST_P(RectElementPrint, SetNodesIsReadBackAndPrintedEachFollowedByASpace) {
  RectElement element;
  element.setNodes(GetParam().nodes);
  EXPECT_EQ(nodesOf(element), GetParam().nodes);
  EXPECT_EQ(printed(element), GetParam().text);
}

constexpr NodeNumber lowest = std::numeric_limits<NodeNumber>::min();
constexpr NodeNumber highest = std::numeric_limits<NodeNumber>::max();

INSTANTIATE_TEST_SUITE_P(
    Values, RectElementPrint,
    ::testing::Values(PrintCase{{1, 2, 4, 3}, "1 2 4 3 "}, PrintCase{{5, 6, 8, 7}, "5 6 8 7 "},
                      PrintCase{{-1, 0, -20, 10}, "-1 0 -20 10 "},
                      PrintCase{{lowest, highest, 0, 1}, "-2147483648 2147483647 0 1 "}));

TEST_F(RectElementTest, SetNodesReplacesEarlierNumbers) {
  RectElement element;
  element.setNodes(NodeArray{1, 2, 4, 3});
  element.setNodes(NodeArray{9, 8, 7, 6});
  EXPECT_EQ(nodesOf(element), (NodeArray{9, 8, 7, 6}));
}

// An element whose getNodes hands out other numbers than it stores.
class ShiftedElement final : public RectElement {
 public:
  // Shifts only what is handed out: a stored 1 reads as 101, so a print that used the stored
  // numbers directly would still write 1.
  void getNodes(NodesOut out) const override {
    RectElement::getNodes(out);
    for (NodeNumber& node : out) {
      node += 100;
    }
  }
};

TEST_F(RectElementTest, PrintReadsTheNodesThroughTheInterface) {
  ShiftedElement element;
  element.setNodes(NodeArray{1, 2, 4, 3});
  EXPECT_EQ(printed(element), "101 102 104 103 ");
}

TEST_F(RectElementTest, CopiesAreIndependentAndSilent) {
  RectElement original;
  original.setNodes(NodeArray{1, 2, 4, 3});

  capture.take();
  RectElement constructed(original);
  RectElement assigned;
  assigned = original;
  EXPECT_EQ(capture.take(), "") << "copy construction and assignment write nothing";

  // Each element is changed in turn while the others are read, so node storage shared between any
  // two would show up.
  constructed.setNodes(NodeArray{7, 7, 7, 7});
  EXPECT_EQ(nodesOf(original), (NodeArray{1, 2, 4, 3}));
  EXPECT_EQ(nodesOf(assigned), (NodeArray{1, 2, 4, 3}));
  original.setNodes(NodeArray{5, 5, 5, 5});
  EXPECT_EQ(nodesOf(assigned), (NodeArray{1, 2, 4, 3}));
  EXPECT_EQ(nodesOf(constructed), (NodeArray{7, 7, 7, 7}));
}

TEST_F(RectElementTest, DestroyingOneCopyLeavesTheOtherIntact) {
  // Declared outside the block so that it outlives the original: the single report taken below is
  // the original's, and the survivor's comes only when the test ends.
  RectElement survivor;
  {
    RectElement original;
    original.setNodes(NodeArray{3, 4, 6, 5});
    survivor = original;
  }
  EXPECT_EQ(capture.take(), SizeReport);
  EXPECT_EQ(nodesOf(survivor), (NodeArray{3, 4, 6, 5}));
  EXPECT_EQ(printed(survivor), "3 4 6 5 ");
}

TEST_F(RectElementTest, EveryDestructionWritesExactlyOneReport) {
  { const RectElement fresh; }
  expectReports(1, "fresh element");
  {
    RectElement filled;
    filled.setNodes(NodeArray{1, 2, 4, 3});
  }
  expectReports(1, "filled element");
  {
    RectElement original;
    const RectElement copy(original);
    original.setNodes(NodeArray{1, 2, 4, 3});
    // The copy was made before setNodes, so it keeps the zeros.
    EXPECT_EQ(nodesOf(copy), (NodeArray{0, 0, 0, 0}));
  }
  expectReports(2, "original and copy");
  { const auto owned = makeElement<RectElement>(); }
  expectReports(1, "element released through a pointer");
}

}  // namespace
}  // namespace rectmesh::test
