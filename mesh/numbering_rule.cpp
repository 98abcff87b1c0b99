/*
 * Maps numbering rules to names and back, and builds the numerator for a given rule or for the one
 * with the narrower band.
 */
#include <rectmesh/mesh/numbering_rule.hpp>

#include <stdexcept>
#include <string>

#include <rectmesh/mesh/column_numerator.hpp>
#include <rectmesh/mesh/concrete_numerator.hpp>

namespace rectmesh {

std::string_view ruleName(NumberingRule rule) noexcept {
  switch (rule) {
    case NumberingRule::Rows:
      return "rows";
    case NumberingRule::Columns:
      return "columns";
  }
  // Reached only by a value cast from outside the enumerators; being noexcept, the function
  // answers with text where makeRule throws.
  return "unknown";
}

std::optional<NumberingRule> ruleFromName(std::string_view name) noexcept {
  // Compares against ruleName, so each spelling is kept once; a new rule must join this list to be
  // found. The match is exact, and "unknown" yields nullopt.
  for (const NumberingRule rule : {NumberingRule::Rows, NumberingRule::Columns}) {
    if (name == ruleName(rule)) {
      return rule;
    }
  }
  return std::nullopt;
}

// For 4 rows of 10 columns the bands are 12 and 6, so Columns is chosen; a square grid takes Rows.
NumberingRule narrowestRuleFor(std::int32_t rows, std::int32_t columns) noexcept {
  // The row rule's band is columns + 2 wide, the column rule's rows + 2.
  return columns <= rows ? NumberingRule::Rows : NumberingRule::Columns;
}

std::unique_ptr<Numerator> makeRule(NumberingRule rule, std::int32_t rows, std::int32_t columns) {
  switch (rule) {
    case NumberingRule::Rows:
      return std::make_unique<ConcreteNumerator>(columns);
    case NumberingRule::Columns:
      return std::make_unique<ColumnNumerator>(rows, columns);
  }
  throw std::invalid_argument("makeRule: no numbering rule has the value " +
                              std::to_string(static_cast<int>(rule)));
}

std::unique_ptr<Numerator> narrowestRule(std::int32_t rows, std::int32_t columns) {
  return makeRule(narrowestRuleFor(rows, columns), rows, columns);
}

}  // namespace rectmesh
