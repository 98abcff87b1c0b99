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

/// Storage for one hexahedron's node numbers, in HexCell's order. The arrays of 32-bit numbers
/// (NodeNumber) are NodeArray and HexNodeArray; those of 64-bit numbers (GlobalNumber), for
/// meshes of any size, GlobalNodeArray and GlobalHexNodeArray.
using HexNodeArray = std::array<NodeNumber, HexNodesPerElement>;

/// Number of a node or an element of a grid of any size: 1-based, 64 bits wide, where
/// NodeNumber, the number a materialized ElementMesh keeps, has 32.
using GlobalNumber = std::int64_t;

/// One element's corner node numbers in the library's order: lower left, lower right, upper
/// right, upper left.
using GlobalNodeArray = std::array<GlobalNumber, NodesPerElement>;

/// One hexahedron's corner node numbers in HexCell's order: the four corners at the lower z
/// counter-clockwise seen from +z from the lowest x and y, then the four above them.
using GlobalHexNodeArray = std::array<GlobalNumber, HexNodesPerElement>;

}  // namespace rectmesh
