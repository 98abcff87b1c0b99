#pragma once

#include <concepts>

#include <rectmesh/elements/node_numbers.hpp>

namespace rectmesh {

/// What ElementMesh needs of its element type: default construction for the fill value and the
/// working elements, copies for the entries, and setNodes to receive the node numbers.
template <typename T>
concept MeshElement = std::default_initializable<T> && std::copy_constructible<T> &&
    std::assignable_from<T&, const T&> && requires(T& element, const NodeArray& nodes) {
  element.setNodes(NodesIn(nodes));
};

}  // namespace rectmesh
