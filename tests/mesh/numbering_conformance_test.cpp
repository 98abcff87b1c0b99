// One soundness check for every numbering rule: the rule alone, and the mesh numbered with it.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/elements/rect_element.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/numerator.hpp>
#include "cout_capture.hpp"
#include "grid_numbering.hpp"
#include "mesh_nodes.hpp"
#include "tracked_rule.hpp"

namespace rectmesh::test {
namespace {

// Counts of elements, not nodes; there is one more node than elements in each direction.
struct Grid {
  std::int32_t rows;
  std::int32_t columns;
};

// Every small grid, and large and slender ones.
std::vector<Grid> soundnessGrids() {
  std::vector<Grid> grids;
  // Starts at one because the rules are tried on grids that have elements.
  for (std::int32_t rows = 1; rows <= 12; ++rows) {
    for (std::int32_t columns = 1; columns <= 12; ++columns) {
      grids.push_back({rows, columns});
    }
  }
  for (const Grid grid : {Grid{1, 5000}, Grid{5000, 1}, Grid{300, 400}, Grid{2, 9999}}) {
    grids.push_back(grid);
  }
  return grids;
}

// Meshes, whose every element reports: fewer and smaller.
const std::vector<Grid> meshGrids{{1, 1}, {3, 1}, {2, 3}, {5, 4}, {1, 9}, {6, 6}, {20, 30}};

using RuleFactory = std::function<std::unique_ptr<Numerator>(std::int32_t, std::int32_t)>;
// The number a rule gives grid point (x, y) of a rows × columns grid.
using Layout = std::function<NodeNumber(std::int32_t x, std::int32_t y, Grid grid)>;

// Pairs a rule with a closed formula for its numbers. The formula works from grid points while the
// rule works from elements, so the two check each other.
struct Rule {
  const char* name;
  RuleFactory make;
  Layout layout;
};

void PrintTo(const Rule& rule, std::ostream* out) { *out << rule.name; }

// The base captures standard output, since the RectElement meshes built in this suite write to it.
class SoundRule : public WithCapturedCout<::testing::TestWithParam<Rule>> {};

TEST_P(SoundRule, NumbersEveryGridSoundlyInItsOwnLayout) {
  for (const Grid grid : soundnessGrids()) {
    SCOPED_TRACE(std::to_string(grid.rows) + " x " + std::to_string(grid.columns));
    const auto rule = GetParam().make(grid.rows, grid.columns);
    std::vector<NodeNumber> points;
    // Fatal because points is read next and is meaningful when the check has passed.
    ASSERT_TRUE(isSoundGridNumbering(numberGrid(*rule, grid.rows, grid.columns), grid.rows,
                                     grid.columns, &points));
    const auto width = static_cast<std::size_t>(grid.columns) + 1;
    for (std::size_t point = 0; point < points.size(); ++point) {
      // Undoes point = y * width + x. With 3 columns width is 4, so point 6 is x = 2, y = 1.
      const auto x = static_cast<std::int32_t>(point % width);
      const auto y = static_cast<std::int32_t>(point / width);
      ASSERT_EQ(points[point], GetParam().layout(x, y, grid)) << "grid point " << x << ", " << y;
    }
  }
}

TEST_P(SoundRule, NumbersTheMeshItIsGiven) {
  for (const Grid grid : meshGrids) {
    ElementMesh<RectElement> mesh(grid.rows, grid.columns,
                                  GetParam().make(grid.rows, grid.columns));
    mesh.generate();
    const std::vector<NodeArray> generated = nodesOf(mesh);
    // The rule given to the mesh was moved into it, so the expected numbers come from a second one
    // made the same way.
    EXPECT_EQ(generated,
              numberGrid(*GetParam().make(grid.rows, grid.columns), grid.rows, grid.columns))
        << grid.rows << " x " << grid.columns;
    EXPECT_TRUE(isSoundGridNumbering(generated, grid.rows, grid.columns))
        << grid.rows << " x " << grid.columns;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SoundRule,
    ::testing::Values(Rule{"Rows",
                           [](std::int32_t /*rows*/, std::int32_t columns) {
                             return std::make_unique<ConcreteNumerator>(columns);
                           },
                           [](std::int32_t x, std::int32_t y, Grid grid) {
                             // On a 2 x 3 grid, point (2, 1) gets 1 * 4 + 2 + 1 = 7.
                             return y * (grid.columns + 1) + x + 1;
                           }},
                      Rule{"Columns",
                           [](std::int32_t rows, std::int32_t columns) {
                             return std::make_unique<ColumnNumerator>(rows, columns);
                           },
                           [](std::int32_t x, std::int32_t y, Grid grid) {
                             // On a 2 x 3 grid, point (2, 1) gets 2 * 3 + 1 + 1 = 8, as a node
                             // column holds 3 nodes.
                             return x * (grid.rows + 1) + y + 1;
                           }}),
    [](const ::testing::TestParamInfo<Rule>& rule) { return std::string(rule.param.name); });

// The row rule with its output spoilt afterwards, as a broken rule might.
class SpoiltRowNumerator final : public Numerator {
 public:
  using Spoiler = void (*)(NodesOut);
  SpoiltRowNumerator(std::int32_t columnCount, Spoiler spoiler)
      : rowRule(columnCount), spoil(spoiler) {}
  // The sound numbers are written first and then altered in place, so a spoiler can rely on all
  // four corners being set.
  void numberNodes(std::int32_t elementNumber, NodesOut out) const override {
    rowRule.numberNodes(elementNumber, out);
    spoil(out);
  }

 private:
  ConcreteNumerator rowRule;
  Spoiler spoil;
};

// Swapping lower right and upper left reverses the direction round the element: {1, 2, 7, 6}
// becomes {1, 6, 7, 2}.
void clockwise(NodesOut out) { std::swap(out[1], out[3]); }

void fromZero(NodesOut out) {
  for (NodeNumber& node : out) {
    --node;
  }
}

// The upper right corner repeats the lower left one.
void cornerTwice(NodesOut out) { out[2] = out[0]; }

// Forgets that every row of nodes is one longer than its row of elements.
class UnshiftedRowsNumerator final : public Numerator {
 public:
  explicit UnshiftedRowsNumerator(std::int32_t columnCount) : length(columnCount) {}
  void numberNodes(std::int32_t elementNumber, NodesOut out) const override {
    // Right for the first element row alone. With 4 columns, element 5 starts the second row and
    // gets 5 as its lower left, while element 1 has placed 5 + 1 = 6 at that same grid point.
    out[0] = elementNumber;
    out[1] = elementNumber + 1;
    out[2] = elementNumber + length + 2;
    out[3] = elementNumber + length + 1;
  }

 private:
  std::int32_t length;
};

// Consistent from element to element, but the last grid point wraps round onto node 1.
std::vector<NodeArray> foldedNumbering(std::int32_t rows, std::int32_t columns) {
  const std::int32_t width = columns + 1;
  const std::int32_t points = width * (rows + 1);
  const auto node = [&](std::int32_t x, std::int32_t y) {
    // Every point but the last keeps its row-rule number. On 3 x 4 there are 20 points, and the
    // last has index 19, so 19 % 19 + 1 gives 1. Elements still agree on shared points, which
    // leaves the doubled node as the sole fault.
    return (y * width + x) % (points - 1) + 1;
  };
  std::vector<NodeArray> nodes;
  for (std::int32_t y = 0; y < rows; ++y) {
    for (std::int32_t x = 0; x < columns; ++x) {
      nodes.push_back({node(x, y), node(x + 1, y), node(x + 1, y + 1), node(x, y + 1)});
    }
  }
  return nodes;
}

// Holds a way to number a whole grid, not a Numerator, so that a numbering such as foldedNumbering
// fits without being a rule.
struct BrokenNumbering {
  const char* name;
  std::function<std::vector<NodeArray>(std::int32_t, std::int32_t)> number;
  const char* complaint;  // part of the check's message
};

void PrintTo(const BrokenNumbering& broken, std::ostream* out) { *out << broken.name; }

class BrokenGridNumbering : public ::testing::TestWithParam<BrokenNumbering> {};

// On 3 x 4 a sound numbering has 12 elements and uses nodes 1 to 20, the figures quoted in the
// complaints. This check counts elements from zero.
TEST_P(BrokenGridNumbering, FailsTheCheckSayingWhy) {
  constexpr std::int32_t rows = 3;
  constexpr std::int32_t columns = 4;
  // Kept as an AssertionResult, not a bool, because the explanation is read from it below.
  const ::testing::AssertionResult verdict =
      isSoundGridNumbering(GetParam().number(rows, columns), rows, columns);
  EXPECT_FALSE(verdict);
  EXPECT_NE(std::string(verdict.message()).find(GetParam().complaint), std::string::npos)
      << verdict.message();
}

// One row for each way the check can refuse, each reaching its own complaint.
INSTANTIATE_TEST_SUITE_P(
    Numberings, BrokenGridNumbering,
    ::testing::Values(
        BrokenNumbering{"OneRowShort",
                        [](std::int32_t rows, std::int32_t columns) {
                          // Two rows of 4 give 8 elements where 12 are expected.
                          return numberGrid(ConcreteNumerator(columns), rows - 1, columns);
                        },
                        "8 elements for a grid of 3 x 4"},
        BrokenNumbering{"OffByOne",
                        [](std::int32_t /*rows*/, std::int32_t columns) {
                          return numberGrid(SpoiltRowNumerator(columns, fromZero), 3, columns);
                        },
                        "element 0 corner 0: node 0 is outside 1..20"},
        BrokenNumbering{"ColumnsOfAnotherShape",
                        [](std::int32_t rows, std::int32_t columns) {
                          // Built for 4 element rows, the rule puts 5 nodes in a column, so the
                          // lower right corner of the last element in the first row is already 4 *
                          // 5 + 1 = 21.
                          return numberGrid(ColumnNumerator(rows + 1, columns), rows, columns);
                        },
                        "is outside 1..20"},
        BrokenNumbering{"CornerTwice",
                        [](std::int32_t rows, std::int32_t columns) {
                          return numberGrid(SpoiltRowNumerator(columns, cornerTwice), rows,
                                            columns);
                        },
                        "element 0 lists node 1 more than once"},
        BrokenNumbering{
            "Clockwise",
            [](std::int32_t rows, std::int32_t columns) {
              // Element 0 now claims node 6 at grid point (1, 0), where its neighbour's lower left
              // is still node 2. The clash between neighbours is what reveals the reversed order.
              return numberGrid(SpoiltRowNumerator(columns, clockwise), rows, columns);
            },
            "grid point (1, 0) is node 6 in an earlier element but node 2 in element 1"},
        BrokenNumbering{"UnshiftedRows",
                        [](std::int32_t rows, std::int32_t columns) {
                          return numberGrid(UnshiftedRowsNumerator(columns), rows, columns);
                        },
                        "in an earlier element"},
        BrokenNumbering{"Folded", foldedNumbering,
                        "node 1 stands at grid points (0, 0) and (4, 3)"}),
    [](const ::testing::TestParamInfo<BrokenNumbering>& broken) {
      return std::string(broken.param.name);
    });

class ElementMeshRule : public WithCapturedCout<> {};

TEST_F(ElementMeshRule, ColumnRuleGivesItsOwnNumbers) {
  ElementMesh<RectElement> mesh(2, 3, std::make_unique<ColumnNumerator>(2, 3));
  // Taking the text before generate separates what construction prints from what numbering prints.
  EXPECT_EQ(capture.take(), SizeReport) << "the fill value reports, as with the built-in rule";
  mesh.generate();
  // Elements run along the rows while nodes run up the columns, three to a column, so the first
  // element is {1, 4, 5, 2}.
  EXPECT_EQ(
      nodesOf(mesh),
      (std::vector<NodeArray>{
          {1, 4, 5, 2}, {4, 7, 8, 5}, {7, 10, 11, 8}, {2, 5, 6, 3}, {5, 8, 9, 6}, {8, 11, 12, 9}}));
}

TEST_F(ElementMeshRule, TheMeshReleasesItsRuleOnceWhenDestroyed) {
  int releases = 0;
  {
    // The inner block ends the mesh's life before the final check. TrackedRule is given releases
    // to count in, so that variable must outlive the mesh.
    ElementMesh<RectElement> mesh(3, 1, std::make_unique<TrackedRule>(1, releases));
    mesh.generate();
    EXPECT_EQ(releases, 0);
  }
  EXPECT_EQ(releases, 1);
}

TEST_F(ElementMeshRule, ARefusedMeshStillReleasesTheRuleItWasGiven) {
  int releases = 0;
  // The rule is handed over before the dimensions are refused, so it must be released even though
  // no mesh comes into being; a count of 1 rules out both a leak and a double release.
  EXPECT_THROW(ElementMesh<RectElement>(-1, 2, std::make_unique<TrackedRule>(2, releases)),
               std::invalid_argument);
  EXPECT_EQ(releases, 1);
  // Nothing printed means that no element was made before the refusal.
  EXPECT_EQ(capture.take(), "");
}

TEST_F(ElementMeshRule, ANullRuleIsRefusedBeforeAnythingIsBuilt) {
  try {
    // The dimensions are valid here, so the null rule is the one reason left to refuse.
    const ElementMesh<RectElement> mesh(2, 2, nullptr);
    FAIL() << "no exception";
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find("rule must not be null"), std::string::npos)
        << error.what();
  }
  EXPECT_EQ(capture.take(), "") << "no fill value was made";
}

}  // namespace
}  // namespace rectmesh::test
