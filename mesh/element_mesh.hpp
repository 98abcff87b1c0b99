#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <concepts>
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
#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/mesh/numerator.hpp>

namespace rectmesh {

/// The element count rows × columns of a structured mesh, once the dimensions are known to be
/// sound.
///
/// Throws std::invalid_argument, naming the dimension and its value, when rows or columns is
/// negative, and std::length_error when the mesh has elements and its largest node number,
/// (rows + 1) × (columns + 1), does not fit NodeNumber. A mesh with 0 rows or 0 columns is sound
/// and has no elements.
std::int32_t checkedElementCount(std::int32_t rows, std::int32_t columns);

/// What ElementMesh needs of its element type: default construction for the fill value and the
/// working elements, copies for the entries, and setNodes to receive the node numbers.
template <typename T>
concept MeshElement = std::default_initializable<T> && std::copy_constructible<T> &&
    std::assignable_from<T&, const T&> && requires(T& element, const NodeArray& nodes) {
  element.setNodes(NodesIn(nodes));
};

/// std::allocator, but destroying elements with a call qualified by their own type.
///
/// Element types may be polymorphic without a virtual destructor, by design: they are only ever
/// destroyed as their own type. An unqualified destructor call through a pointer to such a type
/// makes clang warn (-Wdelete-non-abstract-non-virtual-dtor) in every build that instantiates the
/// container, a user's included; the qualified call is the same destruction, stated as meant.
template <typename T>
struct ElementAllocator : std::allocator<T> {
  using value_type = T;

  ElementAllocator() noexcept = default;
  template <typename U>
  // NOLINTNEXTLINE(google-explicit-constructor): containers convert rebound allocators implicitly
  ElementAllocator(const ElementAllocator<U>& /*other*/) noexcept {}

  template <typename U>
  struct rebind {  // NOLINT(readability-identifier-naming): the allocator protocol's name
    using other = ElementAllocator<U>;
  };

  template <typename U>
  void destroy(U* element) noexcept {
    element->U::~U();
  }
};

template <typename T, typename U>
bool operator==(const ElementAllocator<T>& /*left*/,
                const ElementAllocator<U>& /*right*/) noexcept {
  return true;
}

/// Releases a heap element as its own type: the qualified destruction of ElementAllocator, then
/// the storage.
struct ElementDeleter {
  template <typename T>
  void operator()(T* element) const noexcept {
    ElementAllocator<T> allocator;
    allocator.destroy(element);
    allocator.deallocate(element, 1);
  }
};

/// A heap element of its own type, released through ElementDeleter.
template <typename T>
using ElementPtr = std::unique_ptr<T, ElementDeleter>;

/// A new value-initialised T on the heap; its storage is given back if the construction throws.
template <typename T>
ElementPtr<T> makeElement() {
  ElementAllocator<T> allocator;
  T* storage = allocator.allocate(1);
  try {
    return ElementPtr<T>(std::construct_at(storage));
  } catch (...) {
    allocator.deallocate(storage, 1);
    throw;
  }
}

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

/// An element type whose node numbers can be read.
template <typename T>
concept ReadableElement = requires(const T& element, NodeArray& nodes) {
  element.getNodes(NodesOut(nodes));
};

/// A read-only view of a numbered mesh of any element type: its dimensions and each element's
/// node numbers. What the figures, positions, boundary sets and writers of a mesh work on.
///
/// It refers to the mesh, which must outlive it and keep its elements in place.
class ConnectivityView {
 public:
  template <ReadableElement T>
  // NOLINTNEXTLINE(google-explicit-constructor): any mesh is a view of itself
  ConnectivityView(const ElementMesh<T>& mesh) noexcept
      : entries(mesh.elements().data()),
        read(&readEntry<T>),
        rowCount(mesh.rows()),
        columnCount(mesh.columns()),
        nodeTotal(mesh.nodeCount()) {
    // Cells are read in place: every pass over a big mesh reads each element once, and an
    // indirect call per element costs more than the reading.
    if constexpr (std::is_same_v<T, QuadCell>) {
      cells = mesh.elements().data();
    }
  }

  /// The node numbers of the element at index (0-based); unchecked, keep index below
  /// elementCount().
  [[nodiscard]] NodeArray nodes(std::int32_t index) const {
    return cells != nullptr ? cells[index].nodes : read(entries, index);
  }

  [[nodiscard]] std::int32_t rows() const noexcept { return rowCount; }
  [[nodiscard]] std::int32_t columns() const noexcept { return columnCount; }
  [[nodiscard]] std::int32_t elementCount() const noexcept { return rowCount * columnCount; }
  /// (rows + 1) × (columns + 1); 0 for a mesh without elements.
  [[nodiscard]] std::int32_t nodeCount() const noexcept { return nodeTotal; }

 private:
  template <typename T>
  static NodeArray readEntry(const void* entries, std::int32_t index) {
    NodeArray nodes{};
    (static_cast<const T*>(entries) + index)->getNodes(nodes);
    return nodes;
  }

  const void* entries;
  NodeArray (*read)(const void*, std::int32_t);
  const QuadCell* cells = nullptr;
  std::int32_t rowCount;
  std::int32_t columnCount;
  std::int32_t nodeTotal;
};

// Figures of the matrix that assembly over the numbered mesh gives: two nodes are coupled when
// they share an element, and every node is coupled with itself.

/// The largest difference between two node numbers of one element; 0 for a mesh without
/// elements. Row rule: columns + 2; column rule: rows + 2.
[[nodiscard]] std::int64_t bandwidth(ConnectivityView mesh);

/// The sum over nodes i of i − f(i), where f(i) is the smallest node number coupled with i.
/// Linear in the elements, with memory linear in the nodes; 0 for a mesh without elements.
/// Throws std::invalid_argument for a node number outside 1 .. nodeCount().
[[nodiscard]] std::int64_t profile(ConnectivityView mesh);

}  // namespace rectmesh
