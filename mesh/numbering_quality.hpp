#pragma once

#include <cstdint>

#include <rectmesh/mesh/element_mesh.hpp>

namespace rectmesh {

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
