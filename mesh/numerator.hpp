#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/mesh/axis_order.hpp>

namespace rectmesh {

/// An exchangeable rule that gives each element of a structured mesh its global node numbers.
///
/// Elements are numbered from 1 along a row first. A rule keeps no state between calls.
class Numerator {
 public:
  virtual ~Numerator() = default;

  /// Writes the four node numbers of element elementNumber (1-based) into out, once around the
  /// element: lower left, lower right, upper right, upper left.
  virtual void numberNodes(std::int32_t elementNumber, NodesOut out) const = 0;

  /// Writes the node numbers of elements firstElement, firstElement + 1, ... into out, one entry
  /// per element, exactly as numberNodes would one by one, and throws as it would at the first
  /// element it refuses (the entries before it are written). Throws std::overflow_error, writing
  /// nothing, when the last element number would not fit 32 bits.
  ///
  /// Rules override it to check a whole range once instead of every element.
  virtual void numberElements(std::int32_t firstElement, std::span<NodeArray> out) const;

 protected:
  // Rules are owned through pointers to this interface; copying one through it would slice.
  Numerator() = default;
  Numerator(const Numerator&) = default;
  Numerator(Numerator&&) = default;
  Numerator& operator=(const Numerator&) = default;
  Numerator& operator=(Numerator&&) = default;
};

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

/// A new rule numbering a rows × columns mesh in order (AxisOrder::Rows: ConcreteNumerator,
/// AxisOrder::Columns: ColumnNumerator), for the mesh to own. Throws std::invalid_argument,
/// naming it, for an order of space.
[[nodiscard]] std::unique_ptr<Numerator> makeRule(AxisOrder order, std::int32_t rows,
                                                  std::int32_t columns);

/// makeRule of the narrowest order for a rows × columns mesh (narrowestAxisOrder): Rows when
/// columns <= rows, otherwise Columns.
[[nodiscard]] std::unique_ptr<Numerator> narrowestRule(std::int32_t rows, std::int32_t columns);

}  // namespace rectmesh
