#pragma once

#include <cstdint>
#include <span>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/mesh/numerator.hpp>

namespace rectmesh {

/// Numbers the nodes of a rows × columns grid column by column, from 1: up each node column,
/// node columns from left to right. Elements are still numbered along a row first.
///
/// For 2 rows of 3 elements:
///
///     3 --- 6 --- 9 --- 12
///     | 4   | 5   | 6   |        element 5: 5, 8, 9, 6
///     2 --- 5 --- 8 --- 11
///     | 1   | 2   | 3   |        element 1: 1, 4, 5, 2
///     1 --- 4 --- 7 --- 10
class ColumnNumerator final : public Numerator {
 public:
  /// A rule for rows element rows of columns elements each. Any values are accepted; numberNodes
  /// refuses what they cannot number.
  ColumnNumerator(std::int32_t rows, std::int32_t columns) noexcept;

  /// Throws std::domain_error, naming the value, when rows or columns is below 1 or elementNumber
  /// is outside 1 .. rows × columns, and std::overflow_error when a node number would not fit
  /// NodeNumber.
  void numberNodes(std::int32_t elementNumber, NodesOut out) const override;

  /// As numberNodes for each element of the range, with the checks made once for the range.
  void numberElements(std::int32_t firstElement, std::span<NodeArray> out) const override;

 private:
  std::int32_t rowCount;
  std::int32_t columnCount;
};

}  // namespace rectmesh
