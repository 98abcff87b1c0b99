/*
 * Measures how far apart a numbering puts nodes that share an element. Both figures come from a
 * pass over the mesh's elements and take the node numbers as the view gives them, whatever rule
 * made them.
 */
#include <rectmesh/mesh/element_mesh.hpp>

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include <rectmesh/elements/node_numbers.hpp>

namespace rectmesh {

std::int64_t bandwidth(ConnectivityView mesh) {
  std::int64_t widest = 0;
  for (std::int32_t index = 0; index < mesh.elementCount(); ++index) {
    const NodeArray nodes = mesh.nodes(index);
    const auto [lowest, highest] = std::minmax_element(nodes.begin(), nodes.end());
    // Widened before subtracting, so the difference is taken in 64 bits. Nodes 6, 7, 11, 10 give
    // 5.
    widest = std::max(widest, std::int64_t{*highest} - *lowest);
  }
  return widest;
}

std::int64_t profile(ConnectivityView mesh) {
  const std::int32_t nodeCount = mesh.nodeCount();
  // The smallest node coupled with each node; every node is coupled with itself.
  std::vector<NodeNumber> firstCoupled(static_cast<std::size_t>(nodeCount));
  for (std::int32_t node = 1; node <= nodeCount; ++node) {
    firstCoupled[static_cast<std::size_t>(node - 1)] = node;
  }
  for (std::int32_t index = 0; index < mesh.elementCount(); ++index) {
    const NodeArray nodes = mesh.nodes(index);
    for (const NodeNumber node : nodes) {
      // All four nodes are checked before the loop below uses them as indices.
      if (node < 1 || node > nodeCount) {
        throw std::invalid_argument("profile: element " + std::to_string(std::int64_t{index} + 1) +
                                    " has node " + std::to_string(node) + ", outside 1 .. " +
                                    std::to_string(nodeCount));
      }
    }
    const NodeNumber lowest = *std::min_element(nodes.begin(), nodes.end());
    for (const NodeNumber node : nodes) {
      NodeNumber& first = firstCoupled[static_cast<std::size_t>(node - 1)];
      // After elements 1, 2, 6, 5 and 2, 3, 7, 6, node 6 keeps 1 and adds 5 to the sum.
      first = std::min(first, lowest);
    }
  }
  std::int64_t sum = 0;
  for (std::int32_t node = 1; node <= nodeCount; ++node) {
    sum += node - firstCoupled[static_cast<std::size_t>(node - 1)];
  }
  return sum;
}

}  // namespace rectmesh
