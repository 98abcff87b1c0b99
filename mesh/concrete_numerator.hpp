#pragma once

#include <cstdint>
#include <span>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/mesh/numerator.hpp>

namespace rectmesh {

/// Numbers the nodes of a grid row by row, from 1, the lowest row first.
///
/// With a row length of 3 (two rows shown):
///
///     9 --- 10 --- 11 --- 12
///     |  4   |  5   |  6   |        element 5: 6, 7, 11, 10
///     5 ---  6 ---  7 ---  8
///     |  1   |  2   |  3   |        element 1: 1, 2, 6, 5
///     1 ---  2 ---  3 ---  4
///
/// Each row of elements has rowLength + 1 nodes along each side, and adjacent element rows share
/// a node row.
class ConcreteNumerator final : public Numerator {
 public:
  /// A rule for rows of elementsPerRow elements. Any length is accepted (a mesh without columns
  /// holds one of 0), but a rule with a length below 1 refuses to number anything.
  explicit ConcreteNumerator(std::int32_t elementsPerRow) noexcept;

  /// Throws std::domain_error, naming the value, when the row length or elementNumber is below 1,
  /// and std::overflow_error when a node number would not fit NodeNumber.
  void numberNodes(std::int32_t elementNumber, NodesOut out) const override;

  /// As numberNodes for each element of the range, with the checks made once for the range.
  void numberElements(std::int32_t firstElement, std::span<NodeArray> out) const override;

 private:
  std::int32_t rowLength;
};

}  // namespace rectmesh
