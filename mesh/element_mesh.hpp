#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "elements/node_numbers.hpp"
#include "mesh/concrete_numerator.hpp"
#include "mesh/mesh_dimensions.hpp"
#include "mesh/numerator.hpp"

namespace rectmesh {

/// A structured mesh of rows × columns elements of type T, laid out row by row, whose node
/// numbers come from an owned numbering rule.
///
/// The mesh owns its rule and its elements (by value) for its whole life; it is neither copied
/// nor moved, so the rule is released exactly once and the dimensions always match the list.
template <typename T>
class ElementMesh {
 public:
  /// Builds rows × columns elements, all with node numbers 0, numbered later by generate with a
  /// ConcreteNumerator whose row length is columns.
  ///
  /// The entries are copies of one default T, which is destroyed before the constructor returns.
  /// Throws std::invalid_argument or std::length_error for dimensions that checkedElementCount
  /// refuses, before anything is built.
  ElementMesh(std::int32_t rowCount, std::int32_t columnCount)
      : numerator(makeRowRule(rowCount, columnCount)),
        rows(rowCount),
        columns(columnCount),
        elements(static_cast<std::size_t>(rowCount) * static_cast<std::size_t>(columnCount), T()) {}

  ElementMesh(const ElementMesh&) = delete;
  ElementMesh(ElementMesh&&) = delete;
  ElementMesh& operator=(const ElementMesh&) = delete;
  ElementMesh& operator=(ElementMesh&&) = delete;
  // Members go in reverse order: the elements (in index order), then the rule.
  ~ElementMesh() = default;

  /// Gives every element the node numbers the rule assigns to it, in element index order.
  ///
  /// Each element's numbers pass through a fresh working T that is then assigned to the entry
  /// and destroyed.
  void generate() {
    const std::int32_t count = elementCount();
    for (std::int32_t index = 0; index < count; ++index) {
      NodeArray scratch{};
      const auto working = std::make_unique<T>();
      numerator->numberNodes(index + 1, scratch);
      working->setNodes(scratch);
      elements[static_cast<std::size_t>(index)] = *working;
    }
  }

  /// The element at index (0-based), in place. Unchecked: keep index below elementCount().
  [[nodiscard]] T* element(std::int32_t index) {
    assert(index >= 0 && index < elementCount());
    return &elements[static_cast<std::size_t>(index)];
  }

  /// The element at index (0-based), in place. Unchecked: keep index below elementCount().
  [[nodiscard]] const T* element(std::int32_t index) const {
    assert(index >= 0 && index < elementCount());
    return &elements[static_cast<std::size_t>(index)];
  }

  /// rows × columns.
  [[nodiscard]] std::int32_t elementCount() const noexcept { return rows * columns; }

 private:
  static std::unique_ptr<Numerator> makeRowRule(std::int32_t rowCount, std::int32_t columnCount) {
    checkedElementCount(rowCount, columnCount);
    return std::make_unique<ConcreteNumerator>(columnCount);
  }

  std::unique_ptr<Numerator> numerator;
  std::int32_t rows;
  std::int32_t columns;
  std::vector<T> elements;
};

}  // namespace rectmesh
