/*
 * Covers the path from a rule's name to a working numerator: names are read into NumberingRule
 * values, a value is chosen by the mesh's shape, and makeRule() builds the numerator. The numbers
 * it gives are compared through numberGrid().
 */
#include <rectmesh/mesh/numbering_rule.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "grid_numbering.hpp"

namespace rectmesh::test {
namespace {

TEST(NumberingRule, NamesReadBackAndOthersAreRefused) {
  for (const NumberingRule rule : {NumberingRule::Rows, NumberingRule::Columns}) {
    EXPECT_EQ(ruleFromName(ruleName(rule)), rule) << ruleName(rule);
  }
  EXPECT_EQ(ruleName(NumberingRule::Rows), "rows");
  EXPECT_EQ(ruleName(NumberingRule::Columns), "columns");
  // Matching is exact: case, a missing letter and a trailing space each count.
  for (const std::string_view other : {"", "Rows", "row", "columns ", "diagonal"}) {
    EXPECT_EQ(ruleFromName(other), std::nullopt) << '"' << other << '"';
  }
}

// Neighbouring node rows lie columns + 1 numbers apart under the row rule, node columns rows + 1
// under the column rule. So 5 x 4 keeps rows (5 against 6) and 4 x 5 takes columns.
TEST(NumberingRule, TheNarrowestRuleRunsAcrossTheShorterSideAndTiesKeepRows) {
  struct Case {
    std::int32_t rows;
    std::int32_t columns;
    NumberingRule expected;
  };
  for (const Case& shape : std::vector<Case>{{1, 1, NumberingRule::Rows},
                                             {5, 5, NumberingRule::Rows},
                                             {5, 4, NumberingRule::Rows},
                                             {4, 5, NumberingRule::Columns},
                                             {1, 1000, NumberingRule::Columns},
                                             {1000, 1, NumberingRule::Rows}}) {
    EXPECT_EQ(narrowestRuleFor(shape.rows, shape.columns), shape.expected)
        << shape.rows << " x " << shape.columns;
  }
}

TEST(NumberingRule, MadeRulesNumberAsTheirKind) {
  constexpr std::int32_t rows = 2;
  constexpr std::int32_t columns = 3;
  // The row rule starts its second element at node 2, the column rule at node rows + 2.
  EXPECT_EQ(numberGrid(*makeRule(NumberingRule::Rows, rows, columns), rows, columns).at(1),
            (NodeArray{2, 3, 7, 6}));
  EXPECT_EQ(numberGrid(*makeRule(NumberingRule::Columns, rows, columns), rows, columns).at(1),
            (NodeArray{4, 7, 8, 5}));
  for (const auto& [r, c] :
       std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 1}, {3, 7}, {7, 3}, {6, 6}}) {
    // Pins narrowestRule() to makeRule() with the chosen kind, for both ties and both
    // orientations.
    EXPECT_EQ(numberGrid(*narrowestRule(r, c), r, c),
              numberGrid(*makeRule(narrowestRuleFor(r, c), r, c), r, c))
        << r << " x " << c;
    EXPECT_TRUE(isSoundGridNumbering(numberGrid(*narrowestRule(r, c), r, c), r, c));
  }
}

// A cast can produce a value that is neither enumerator, and makeRule() must throw for it.
TEST(NumberingRule, AValueOfNoRuleIsRefused) {
  EXPECT_THROW(static_cast<void>(makeRule(static_cast<NumberingRule>(7), 2, 2)),
               std::invalid_argument);
}

}  // namespace
}  // namespace rectmesh::test
