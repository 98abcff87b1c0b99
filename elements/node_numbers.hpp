#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace rectmesh {

/// Global number of a mesh node: 1-based over the whole mesh.
using NodeNumber = std::int32_t;

/// Nodes of every element; also the length of every node-number array crossing an interface.
inline constexpr std::size_t NodesPerElement = 4;

/// Corners of a hexahedron (HexCell) of a box.
inline constexpr std::size_t HexNodesPerElement = 8;

/// Caller-owned node numbers read by the callee, in the element's order.
using NodesIn = std::span<const NodeNumber, NodesPerElement>;

/// Caller-owned node numbers written by the callee, in the element's order.
using NodesOut = std::span<NodeNumber, NodesPerElement>;

/// Storage for one element's node numbers, as scratch space or as a caller's array.
using NodeArray = std::array<NodeNumber, NodesPerElement>;

}  // namespace rectmesh
