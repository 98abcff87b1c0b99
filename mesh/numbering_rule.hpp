#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include <rectmesh/mesh/numerator.hpp>

namespace rectmesh {

/// The library's numbering rules, by the direction in which they number nodes.
enum class NumberingRule {
  Rows,     ///< ConcreteNumerator: node rows one after the other
  Columns,  ///< ColumnNumerator: node columns one after the other
};

/// "rows" or "columns".
[[nodiscard]] std::string_view ruleName(NumberingRule rule) noexcept;

/// The rule named "rows" or "columns"; nothing for any other name.
[[nodiscard]] std::optional<NumberingRule> ruleFromName(std::string_view name) noexcept;

/// The rule whose matrix is narrower for a rows × columns mesh: Rows when columns <= rows (a tie
/// keeps the row rule), otherwise Columns.
[[nodiscard]] NumberingRule narrowestRuleFor(std::int32_t rows, std::int32_t columns) noexcept;

/// A new rule of the given kind for a rows × columns mesh, for the mesh to own.
[[nodiscard]] std::unique_ptr<Numerator> makeRule(NumberingRule rule, std::int32_t rows,
                                                  std::int32_t columns);

/// makeRule(narrowestRuleFor(rows, columns), rows, columns).
[[nodiscard]] std::unique_ptr<Numerator> narrowestRule(std::int32_t rows, std::int32_t columns);

}  // namespace rectmesh
