/*
 * Spells out in words the range and duplicate faults that elementNodesMisfit only flags, for
 * gridPointNumbers to put in its exception.
 */
#include <rectmesh/mesh/detail/element_node_check.hpp>

#include <cstddef>

namespace rectmesh {

std::string elementNodesFault(const NodeArray& corners, std::int32_t nodeCount) {
  for (std::size_t corner = 0; corner < NodesPerElement; ++corner) {
    const NodeNumber node = corners.at(corner);
    if (node < 1 || node > nodeCount) {
      return "corner " + std::to_string(corner) + ": node " + std::to_string(node) +
             " is outside 1 .. " + std::to_string(nodeCount);
    }
  }
  // Reached only with every corner in range, so corners 0, 0, 5, 6 are reported as corner 0 out of
  // range, not as a duplicate.
  for (std::size_t first = 0; first < NodesPerElement; ++first) {
    for (std::size_t second = first + 1; second < NodesPerElement; ++second) {
      if (corners.at(first) == corners.at(second)) {
        return "corners " + std::to_string(first) + " and " + std::to_string(second) + ": node " +
               std::to_string(corners.at(first)) + " appears twice in the element";
      }
    }
  }
  return {};
}

}  // namespace rectmesh
