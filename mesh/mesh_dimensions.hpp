#pragma once

#include <cstdint>

namespace rectmesh {

/// The element count rows × columns of a structured mesh, once the dimensions are known to be
/// sound.
///
/// Throws std::invalid_argument, naming the dimension and its value, when rows or columns is
/// negative, and std::length_error when the mesh has elements and its largest node number,
/// (rows + 1) × (columns + 1), does not fit NodeNumber. A mesh with 0 rows or 0 columns is sound
/// and has no elements.
std::int32_t checkedElementCount(std::int32_t rows, std::int32_t columns);

}  // namespace rectmesh
