#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/mesh/concrete_numerator.hpp>
#include <rectmesh/mesh/element_allocator.hpp>
#include <rectmesh/mesh/mesh_dimensions.hpp>
#include <rectmesh/mesh/mesh_element.hpp>
#include <rectmesh/mesh/numerator.hpp>

namespace rectmesh {

/// A structured mesh of rows × columns elements of type T, laid out row by row, whose node
/// numbers come from an owned numbering rule.
///
/// The mesh owns its rule and its elements (by value) for its whole life. It is not copied, so
/// the rule is released exactly once; it can be moved, which leaves the source an empty 0 × 0
/// mesh without a rule.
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
  ElementMesh(std::int32_t rows, std::int32_t columns)
      : ElementMesh(rows, columns, makeRowRule(rows, columns)) {}

  /// Builds rows × columns elements, all with node numbers 0, numbered later by generate with
  /// rule, which the mesh owns from here on.
  ///
  /// As above, but a null rule is refused with std::invalid_argument, before anything is built.
  ElementMesh(std::int32_t rows, std::int32_t columns, std::unique_ptr<Numerator> rule)
      : numerator(checkedRule(rows, columns, std::move(rule))),
        rowCount(rows),
        columnCount(columns),
        elementList(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), T()) {}

  ElementMesh(const ElementMesh&) = delete;
  ElementMesh& operator=(const ElementMesh&) = delete;

  /// Takes other's rule and elements; other is left an empty 0 × 0 mesh. Nothing is copied or
  /// destroyed.
  ElementMesh(ElementMesh&& other) noexcept
      : numerator(std::move(other.numerator)),
        rowCount(std::exchange(other.rowCount, 0)),
        columnCount(std::exchange(other.columnCount, 0)),
        elementList(std::move(other.elementList)) {
    other.elementList.clear();
  }

  /// Destroys this mesh's elements (in index order) and rule, then takes other's; other is left
  /// an empty 0 × 0 mesh.
  ElementMesh& operator=(ElementMesh&& other) noexcept {
    if (this != &other) {
      elementList = std::move(other.elementList);
      other.elementList.clear();
      numerator = std::move(other.numerator);
      rowCount = std::exchange(other.rowCount, 0);
      columnCount = std::exchange(other.columnCount, 0);
    }
    return *this;
  }

  // Members go in reverse order: the elements (in index order), then the rule.
  ~ElementMesh() = default;

  /// Gives every element the node numbers the rule assigns to it, in element index order.
  ///
  /// Each element's numbers pass through a fresh working T that is then assigned to the entry
  /// and destroyed: on the heap, or on the stack for a T whose copies and destruction are trivial
  /// (whose numbers the rule then gives a range of elements at a time). If the rule throws, the
  /// elements before the refused one hold their numbers.
  void generate() {
    if constexpr (hasTrivialCopies) {
      generateInRanges();
    } else {
      generateOneByOne(0, elementCount());
    }
  }

  /// The element at index (0-based), in place. Unchecked: keep index below elementCount().
  [[nodiscard]] T* element(std::int32_t index) {
    assert(index >= 0 && index < elementCount());
    return &elementList[static_cast<std::size_t>(index)];
  }

  /// The element at index (0-based), in place. Unchecked: keep index below elementCount().
  [[nodiscard]] const T* element(std::int32_t index) const {
    assert(index >= 0 && index < elementCount());
    return &elementList[static_cast<std::size_t>(index)];
  }

  /// The element at index (0-based); throws std::out_of_range, naming the index and the count,
  /// unless 0 <= index < elementCount().
  [[nodiscard]] T& at(std::int32_t index) { return elementList[checkedIndex(index)]; }

  /// The element at index (0-based); throws std::out_of_range as the other at does.
  [[nodiscard]] const T& at(std::int32_t index) const { return elementList[checkedIndex(index)]; }

  /// Every element, in element index order.
  [[nodiscard]] std::span<T> elements() noexcept { return elementList; }

  /// Every element, in element index order.
  [[nodiscard]] std::span<const T> elements() const noexcept { return elementList; }

  /// Element rows.
  [[nodiscard]] std::int32_t rows() const noexcept { return rowCount; }

  /// Elements in each row.
  [[nodiscard]] std::int32_t columns() const noexcept { return columnCount; }

  /// rows × columns.
  [[nodiscard]] std::int32_t elementCount() const noexcept { return rowCount * columnCount; }

  /// (rows + 1) × (columns + 1), the largest node number; 0 for a mesh without elements.
  [[nodiscard]] std::int32_t nodeCount() const noexcept {
    return elementCount() == 0 ? 0 : (rowCount + 1) * (columnCount + 1);
  }

 private:
  // Both check the dimensions first, so that a refused mesh creates nothing at all.
  static std::unique_ptr<Numerator> makeRowRule(std::int32_t rows, std::int32_t columns) {
    checkedElementCount(rows, columns);
    return std::make_unique<ConcreteNumerator>(columns);
  }

  static std::unique_ptr<Numerator> checkedRule(std::int32_t rows, std::int32_t columns,
                                                std::unique_ptr<Numerator> rule) {
    checkedElementCount(rows, columns);
    if (rule == nullptr) {
      throw std::invalid_argument("ElementMesh: the numbering rule must not be null");
    }
    return rule;
  }

  // Nothing observable tells a working element of such a type on the stack from one on the heap.
  static constexpr bool hasTrivialCopies =
      std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>;

  // Elements numbered per range: one call of the rule, and so one check, for many elements.
  static constexpr std::int32_t rangeLength = 1024;

  void generateOneByOne(std::int32_t begin, std::int32_t end) {
    for (std::int32_t index = begin; index < end; ++index) {
      NodeArray scratch{};
      const ElementPtr<T> working = makeElement<T>();
      numerator->numberNodes(index + 1, scratch);
      working->setNodes(scratch);
      elementList[static_cast<std::size_t>(index)] = *working;
    }
  }

  void generateInRanges() {
    const std::int32_t count = elementCount();
    std::array<NodeArray, rangeLength> numbers{};
    for (std::int32_t begin = 0; begin < count; begin += std::min(rangeLength, count - begin)) {
      const std::int32_t length = std::min(rangeLength, count - begin);
      const std::span<NodeArray> range(numbers.data(), static_cast<std::size_t>(length));
      try {
        numerator->numberElements(begin + 1, range);
      } catch (...) {
        // Again one by one, so that the elements before the refused one get their numbers.
        generateOneByOne(begin, begin + length);
        throw;
      }
      for (std::int32_t offset = 0; offset < length; ++offset) {
        T working{};
        working.setNodes(range[static_cast<std::size_t>(offset)]);
        elementList[static_cast<std::size_t>(begin) + static_cast<std::size_t>(offset)] = working;
      }
    }
  }

  [[nodiscard]] std::size_t checkedIndex(std::int32_t index) const {
    if (index < 0 || index >= elementCount()) {
      throw std::out_of_range("ElementMesh::at: index " + std::to_string(index) +
                              " is outside a mesh of " + std::to_string(elementCount()) +
                              " elements");
    }
    return static_cast<std::size_t>(index);
  }

  std::unique_ptr<Numerator> numerator;
  std::int32_t rowCount;
  std::int32_t columnCount;
  std::vector<T, ElementAllocator<T>> elementList;
};

}  // namespace rectmesh
