#pragma once

#include <vector>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/mesh/element_mesh.hpp>

namespace rectmesh {

/// The node number at each grid point of the mesh, x fastest: entry i + j × (columns + 1) is the
/// node at node column i, node row j. Derived from the connectivity alone: the element at row r,
/// column c has its corners at grid points (c, r), (c + 1, r), (c + 1, r + 1), (c, r + 1), in
/// corner order. So it holds for any rule, and it checks the rule.
///
/// Throws std::invalid_argument, naming the node or element and what is wrong, when a node number
/// is outside 1 .. nodeCount(), one element lists a node twice (the message names that element),
/// two elements put different nodes at one grid point, or a node stands at two grid points of
/// different elements (and so, with as many nodes as grid points, another is used by no element:
/// the message names both).
/// Empty for a mesh without elements.
[[nodiscard]] std::vector<NodeNumber> gridPointNumbers(ConnectivityView mesh);

}  // namespace rectmesh
