#pragma once

#include <algorithm>
#include <type_traits>

#include <rectmesh/elements/node_numbers.hpp>

namespace rectmesh {

/// A four-node cell that holds its node numbers and nothing else: no report, no virtual
/// dispatch, 16 bytes. For meshes that are written to files or handed to a solver.
///
/// Node order is that of every element: lower left, lower right, upper right, upper left.
struct QuadCell {
  NodeArray nodes{};

  /// Copies the node numbers into out, in the cell's order.
  void getNodes(NodesOut out) const noexcept { std::copy(nodes.begin(), nodes.end(), out.begin()); }

  /// Replaces the node numbers with those of in, in the cell's order.
  void setNodes(NodesIn in) noexcept { std::copy(in.begin(), in.end(), nodes.begin()); }
};

// Meshes of QuadCell take the path for trivially copied elements, and files hold its bytes.
static_assert(sizeof(QuadCell) == 16 && std::is_trivially_copyable_v<QuadCell> &&
              std::is_trivially_destructible_v<QuadCell>);

}  // namespace rectmesh
