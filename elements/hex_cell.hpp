#pragma once

#include <algorithm>
#include <array>
#include <span>
#include <type_traits>

#include <rectmesh/elements/node_numbers.hpp>

namespace rectmesh {

/// Caller-owned node numbers of one hexahedron read by the callee, in HexCell's order.
using HexNodesIn = std::span<const NodeNumber, HexNodesPerElement>;

/// Caller-owned node numbers of one hexahedron written by the callee, in HexCell's order.
using HexNodesOut = std::span<NodeNumber, HexNodesPerElement>;

/// An eight-node cell of a box that holds its node numbers and nothing else, 32 bytes, for meshes
/// written to files or handed to a solver.
///
/// Node order: the four bottom corners (z low) counter-clockwise seen from +z, starting at the
/// lowest x and y, then the four top corners in the same order; as (x, y, z) offsets from the
/// lowest corner (0,0,0) (1,0,0) (1,1,0) (0,1,0) (0,0,1) (1,0,1) (1,1,1) (0,1,1), 1-based:
///
///            8 ------- 7          z
///           /|        /|          |  y
///          5 ------- 6 |          | /
///          | |       | |          |/
///          | 4 ------|-3          +---- x
///          |/        |/
///          1 ------- 2
///
/// VTK's hexahedron, Gmsh's element type 5 and Abaqus's C3D8 all take this order, so writers copy
/// the numbers as they are, and the cell's volume is positive.
struct HexCell {
  HexNodeArray nodes{};

  /// Copies the node numbers into out, in the cell's order.
  void getNodes(HexNodesOut out) const noexcept {
    std::copy(nodes.begin(), nodes.end(), out.begin());
  }

  /// Replaces the node numbers with those of in, in the cell's order.
  void setNodes(HexNodesIn in) noexcept { std::copy(in.begin(), in.end(), nodes.begin()); }
};

// Files hold its bytes and vectors of it are copied as memory.
static_assert(sizeof(HexCell) == 32 && std::is_trivially_copyable_v<HexCell> &&
              std::is_trivially_destructible_v<HexCell>);

}  // namespace rectmesh
