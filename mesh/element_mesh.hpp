#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "elements/node_numbers.hpp"
#include "mesh/concrete_numerator.hpp"
#include "mesh/mesh_dimensions.hpp"
#include "mesh/mesh_element.hpp"
#include "mesh/numerator.hpp"

namespace rectmesh {

/// A structured mesh of rows × columns elements of type T, laid out row by row, whose node
/// numbers come from an owned numbering rule.
///
/// The mesh owns its rule and its elements (by value) for its whole life; it is neither copied
/// nor moved, so the rule is released exactly once and the dimensions always match the list.
template <MeshElement T>
class ElementMesh {
 public:
  /// Builds rows × columns elements, all with node numbers 0, numbered later by generate with a
  /// ConcreteNumerator whose row length is columns.
  ///
  /// The entries are copies of one default T, which is destroyed before the constructor returns.
  /// Throws std::invalid_argument or std::length_error for dimensions that checkedElementCount
  /// refuses, before anything is built.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-member-init): the target constructor initialises all
  ElementMesh(std::int32_t rowCount, std::int32_t columnCount)
      : ElementMesh(rowCount, columnCount, makeRowRule(rowCount, columnCount)) {}

  /// Builds rows × columns elements, all with node numbers 0, numbered later by generate with
  /// rule, which the mesh owns from here on.
  ///
  /// As above, but a null rule is refused with std::invalid_argument, before anything is built.
  ElementMesh(std::int32_t rowCount, std::int32_t columnCount, std::unique_ptr<Numerator> rule)
      : numerator(checkedRule(rowCount, columnCount, std::move(rule))),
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
  // Both check the dimensions first, so that a refused mesh creates nothing at all.
  static std::unique_ptr<Numerator> makeRowRule(std::int32_t rowCount, std::int32_t columnCount) {
    checkedElementCount(rowCount, columnCount);
    return std::make_unique<ConcreteNumerator>(columnCount);
  }

  static std::unique_ptr<Numerator> checkedRule(std::int32_t rowCount, std::int32_t columnCount,
                                                std::unique_ptr<Numerator> rule) {
    checkedElementCount(rowCount, columnCount);
    if (rule == nullptr) {
      throw std::invalid_argument("ElementMesh: the numbering rule must not be null");
    }
    return rule;
  }

  std::unique_ptr<Numerator> numerator;
  std::int32_t rows;
  std::int32_t columns;
  std::vector<T> elements;
};

}  // namespace rectmesh
