#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/mesh/element_mesh.hpp>

namespace rectmesh {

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

}  // namespace rectmesh
