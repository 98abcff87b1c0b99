#pragma once

#include <array>
#include <cstdint>

#include <rectmesh/elements/node_numbers.hpp>

namespace rectmesh {

/// Number of a node or an element of a grid of any size: 1-based, 64 bits wide, where
/// NodeNumber, the number a materialized ElementMesh keeps, has 32.
using GlobalNumber = std::int64_t;

/// One element's corner node numbers in the library's order: lower left, lower right, upper
/// right, upper left.
using GlobalNodeArray = std::array<GlobalNumber, NodesPerElement>;

/// One hexahedron's corner node numbers in HexCell's order: the four corners at the lower z
/// counter-clockwise seen from +z from the lowest x and y, then the four above them.
using HexNodeArray = std::array<GlobalNumber, HexNodesPerElement>;

}  // namespace rectmesh
