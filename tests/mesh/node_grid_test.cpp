/*
 * Checks gridPointNumbers, which reads from a generated mesh the node number at each grid point,
 * row by row from the lower left. Sound numberings are compared with the result of the independent
 * check isSoundGridNumbering and with lists written out by hand. For the refusals, a mesh is first
 * numbered soundly, then spoilt by a function from the table, and the exception must name the
 * offending element, corner or node.
 */
#include <rectmesh/mesh/detail/node_grid.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/elements/rect_element.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/numerator.hpp>
#include "cout_capture.hpp"
#include "grid_numbering.hpp"
#include "mesh_nodes.hpp"

namespace rectmesh::test {
namespace {

// The row rule with every number mirrored, n -> count + 1 - n: a sound rule the library lacks.
class MirroredRows final : public Numerator {
 public:
  // Both dimensions are needed, because mirroring depends on the total number of nodes while the
  // row rule needs just the row length.
  MirroredRows(std::int32_t rows, std::int32_t columns)
      : rowRule(columns), nodeCount((rows + 1) * (columns + 1)) {}
  void numberNodes(std::int32_t elementNumber, NodesOut out) const override {
    rowRule.numberNodes(elementNumber, out);
    for (NodeNumber& node : out) {
      // Maps 1 .. nodeCount onto itself in reverse, so no number is lost or doubled. On a 1 x 1
      // mesh nodeCount is 4 and {1, 2, 4, 3} becomes {4, 3, 1, 2}.
      node = nodeCount + 1 - node;
    }
  }

 private:
  ConcreteNumerator rowRule;
  std::int32_t nodeCount;
};

// Takes ownership of the rule and hands it to the mesh. The mesh comes back already generated, so
// its elements hold their nodes.
ElementMesh<QuadCell> numbered(std::int32_t rows, std::int32_t columns,
                               std::unique_ptr<Numerator> rule) {
  ElementMesh<QuadCell> mesh(rows, columns, std::move(rule));
  mesh.generate();
  return mesh;
}

TEST(GridPointNumbers, AgreeWithTheSoundnessCheckForEveryRule) {
  using Factory = std::function<std::unique_ptr<Numerator>(std::int32_t, std::int32_t)>;
  const std::vector<Factory> rules{[](std::int32_t /*rows*/, std::int32_t columns) {
                                     return std::make_unique<ConcreteNumerator>(columns);
                                   },
                                   [](std::int32_t rows, std::int32_t columns) {
                                     return std::make_unique<ColumnNumerator>(rows, columns);
                                   },
                                   [](std::int32_t rows, std::int32_t columns) {
                                     return std::make_unique<MirroredRows>(rows, columns);
                                   }};
  // Rules are walked by index so that a failure can say which one it was: 0 for rows, 1 for
  // columns, 2 for mirrored rows.
  for (std::size_t rule = 0; rule < rules.size(); ++rule) {
    for (const auto& [rows, columns] : std::vector<std::pair<std::int32_t, std::int32_t>>{
             {1, 1}, {2, 3}, {3, 2}, {1, 7}, {6, 1}, {5, 5}}) {
      const ElementMesh<QuadCell> mesh = numbered(rows, columns, rules[rule](rows, columns));
      std::vector<NodeNumber> expected;
      // Fills expected as a side effect of the check. The assertion is fatal because comparing
      // against the points of an unsound numbering would tell nothing.
      ASSERT_TRUE(isSoundGridNumbering(nodesOf(mesh), rows, columns, &expected));
      EXPECT_EQ(gridPointNumbers(mesh), expected)
          << "rule " << rule << ", " << rows << " x " << columns;
    }
  }
}

TEST(GridPointNumbers, TheColumnRuleRunsUpEachNodeColumn) {
  // With 2 element rows a node column holds 3 nodes, so neighbours along the bottom row differ by
  // 3: 1, 4, 7, 10.
  EXPECT_EQ(gridPointNumbers(numbered(2, 3, std::make_unique<ColumnNumerator>(2, 3))),
            (std::vector<NodeNumber>{1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12}));
}

TEST(GridPointNumbers, WorkOnAnyElementTypeAndOnEmptyMeshes) {
  // Declared before the mesh so that what RectElement prints while the mesh is built is already
  // captured.
  CoutCapture capture;
  ElementMesh<RectElement> mesh(2, 2);
  mesh.generate();
  EXPECT_EQ(gridPointNumbers(mesh), (std::vector<NodeNumber>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // A mesh without elements yields an empty list, although 0 x 4 still has a line of five grid
  // points on paper. No generate call is needed here.
  EXPECT_TRUE(gridPointNumbers(ElementMesh<QuadCell>(0, 4)).empty());
  EXPECT_TRUE(gridPointNumbers(ElementMesh<QuadCell>(3, 0)).empty());
}

struct Fault {
  const char* name;
  std::int32_t rows;
  std::int32_t columns;
  // Runs after the mesh has been numbered soundly, and may change single nodes or replace the
  // whole mesh.
  std::function<void(ElementMesh<QuadCell>&)> spoil;
  const char* message;
};

void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

class GridPointRefusal : public ::testing::TestWithParam<Fault> {};

TEST_P(GridPointRefusal, NamesTheNodeOrElement) {
  const Fault& fault = GetParam();
  ElementMesh<QuadCell> mesh =
      numbered(fault.rows, fault.columns, std::make_unique<ConcreteNumerator>(fault.columns));
  // The table may assign a new mesh here, which is why mesh is not const and is handed over by
  // reference.
  fault.spoil(mesh);
  try {
    // The cast marks the result as deliberately dropped; the call matters for its exception alone.
    static_cast<void>(gridPointNumbers(mesh));
    FAIL() << "no exception";
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find(fault.message), std::string::npos) << error.what();
  }
}

// The messages count elements from one while at() counts from zero, so spoiling at(3) is reported
// as element 4. The names double as test names and therefore must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, GridPointRefusal,
    ::testing::Values(
        // A row rule for rows of 5 on rows of 2: the second element row starts at node 3.
        Fault{"RuleOfAnotherRowLength", 3, 2,
              [](ElementMesh<QuadCell>& mesh) {
                // Element 1 puts node 1 + 5 + 1 = 7 at its upper left, grid point (0, 1). Element
                // 3 has that point as its lower left, but the rule still counts it in its first
                // row and says 3.
                mesh = numbered(3, 2, std::make_unique<ConcreteNumerator>(5));
              },
              "element 3 corner 0: grid point (0, 1) is node 3 here but node 7"},
        Fault{"RuleOfAnotherRowLengthOnOneColumn", 4, 1,
              [](ElementMesh<QuadCell>& mesh) {
                // The same clash where every element starts a new row: element 1 has 1 + 3 + 1 = 5
                // at its upper left, element 2 has 2 at its lower left.
                mesh = numbered(4, 1, std::make_unique<ConcreteNumerator>(3));
              },
              "element 2 corner 0: grid point (0, 1) is node 2 here but node 5"},
        Fault{"NodeZero", 2, 2, [](ElementMesh<QuadCell>& mesh) { mesh.at(3).nodes[1] = 0; },
              "element 4 corner 1: node 0 is outside 1 .. 9"},
        Fault{"NodePastTheEnd", 2, 2, [](ElementMesh<QuadCell>& mesh) { mesh.at(0).nodes[3] = 10; },
              "element 1 corner 3: node 10 is outside 1 .. 9"},
        // Element 2's lower left is element 1's lower right, grid point (1, 0).
        Fault{"ElementsDisagreeOnAGridPoint", 1, 2,
              [](ElementMesh<QuadCell>& mesh) {
                mesh.at(1).nodes = {4, 3, 6, 5};
              },
              "element 2 corner 0: grid point (1, 0) is node 4 here but node 2"},
        Fault{"NodeTwiceInTheOnlyElement", 1, 1,
              [](ElementMesh<QuadCell>& mesh) {
                // A lone element has no neighbour to disagree with, so the repetition must be
                // found inside the element itself.
                mesh.at(0).nodes = {1, 2, 4, 1};
              },
              "element 1 corners 0 and 3: node 1 appears twice in the element"},
        // Element 1's upper left (grid point (0, 1), node 4) given as node 2: element 1 passes
        // every grid point test, and element 3 would be the first to meet node 4 at (0, 1).
        Fault{"NodeTwiceBlamesItsOwnElement", 2, 2,
              [](ElementMesh<QuadCell>& mesh) { mesh.at(0).nodes[3] = 2; },
              "element 1 corners 1 and 3: node 2 appears twice in the element"},
        Fault{"NodeUnusedInALargerMesh", 2, 3,
              [](ElementMesh<QuadCell>& mesh) {
                // Node 12, the upper right corner, renumbered as node 9, the upper left one,
                // which element 6 does not list already.
                mesh.at(5).nodes[2] = 9;
              },
              "element 6 corner 2: node 9 stands at grid points (0, 2) and (3, 2), and node 12 is "
              "used by no element"}),
    [](const ::testing::TestParamInfo<Fault>& fault) { return std::string(fault.param.name); });

}  // namespace
}  // namespace rectmesh::test
