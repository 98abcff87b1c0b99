/*
 * Collects a mesh's node numbers through its elements' getNodes, giving one array per element.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/mesh/element_mesh.hpp>

namespace rectmesh::test {

/// Every element's node numbers, in element index order.
template <typename T>
std::vector<NodeArray> nodesOf(const ElementMesh<T>& mesh) {
  // Sized up front, so that getNodes can fill each slot in place and positions match element
  // indices.
  std::vector<NodeArray> nodes(static_cast<std::size_t>(mesh.elementCount()));
  for (std::int32_t index = 0; index < mesh.elementCount(); ++index) {
    mesh.element(index)->getNodes(nodes[static_cast<std::size_t>(index)]);
  }
  return nodes;
}

}  // namespace rectmesh::test
