/*
 * Tests how a rule for numbering a quadrilateral grid is chosen and made: by name, by the grid's
 * shape and by enumerator. The made rules are run over whole grids with numberGrid, so that they
 * are judged by the node numbers they give and not by their type.
 */
#include <rectmesh/mesh/numerator.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "grid_numbering.hpp"

namespace rectmesh::test {
namespace {

TEST(AxisOrder, NamesReadBackAndOthersAreRefused) {
  for (const AxisOrder rule : {AxisOrder::Rows, AxisOrder::Columns}) {
    EXPECT_EQ(axisOrderFromName(axisOrderName(rule), 2), rule) << axisOrderName(rule);
  }
  EXPECT_EQ(axisOrderName(AxisOrder::Rows), "rows");
  EXPECT_EQ(axisOrderName(AxisOrder::Columns), "columns");
  // A capital, a missing letter or a trailing space is enough to be refused: the match is exact.
  for (const std::string_view other : {"", "Rows", "row", "columns ", "diagonal"}) {
    EXPECT_EQ(axisOrderFromName(other, 2), std::nullopt) << '"' << other << '"';
  }
}

TEST(AxisOrder, TheNarrowestRuleRunsAcrossTheShorterSideAndTiesKeepRows) {
  struct Case {
    std::int32_t rows;
    std::int32_t columns;
    AxisOrder expected;
  };
  for (const Case& shape : std::vector<Case>{{1, 1, AxisOrder::Rows},
                                             {5, 5, AxisOrder::Rows},
                                             {5, 4, AxisOrder::Rows},
                                             {4, 5, AxisOrder::Columns},
                                             {1, 1000, AxisOrder::Columns},
                                             {1000, 1, AxisOrder::Rows}}) {
    // The sizes go in as columns, then rows, the reverse of Case. For 5 rows and 4 columns the row
    // rule's bandwidth is 4 + 2 = 6 against 5 + 2 = 7, hence Rows.
    EXPECT_EQ(narrowestAxisOrder<2>({shape.columns, shape.rows}), shape.expected)
        << shape.rows << " x " << shape.columns;
  }
}

TEST(AxisOrder, MadeRulesNumberAsTheirKind) {
  constexpr std::int32_t rows = 2;
  constexpr std::int32_t columns = 3;
  // The row rule starts its second element at node 2, the column rule at node rows + 2.
  EXPECT_EQ(numberGrid(*makeRule(AxisOrder::Rows, rows, columns), rows, columns).at(1),
            (NodeArray{2, 3, 7, 6}));
  // Index 1 is element 2, at column 1 of the bottom row. Node columns hold 3 nodes, so its lower
  // left node is 3 + 1 = 4 and its lower right one 7.
  EXPECT_EQ(numberGrid(*makeRule(AxisOrder::Columns, rows, columns), rows, columns).at(1),
            (NodeArray{4, 7, 8, 5}));
  for (const auto& [r, c] :
       std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 1}, {3, 7}, {7, 3}, {6, 6}}) {
    EXPECT_EQ(numberGrid(*narrowestRule(r, c), r, c),
              numberGrid(*makeRule(narrowestAxisOrder<2>({c, r}), r, c), r, c))
        << r << " x " << c;
    EXPECT_TRUE(isSoundGridNumbering(numberGrid(*narrowestRule(r, c), r, c), r, c));
  }
}

TEST(AxisOrder, AValueOfNoRuleIsRefused) {
  EXPECT_THROW(static_cast<void>(makeRule(static_cast<AxisOrder>(7), 2, 2)), std::invalid_argument);
}

}  // namespace
}  // namespace rectmesh::test
