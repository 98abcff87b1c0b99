#pragma once

// Internal to the library (not installed): which block of ranks holds a cell or a node along one
// axis, in closed form, for the cut of StructuredPartition (each axis into near-equal parts, the
// wider first).

#include <cstdint>

namespace rectmesh::mpi::detail {

/// The part (0 .. parts - 1) that holds cell `cell` of an axis of `length` cells cut into `parts`
/// near-equal parts, the first length % parts of them one cell wider. Keep 1 <= parts <= length
/// and 0 <= cell < length.
[[nodiscard]] constexpr std::int64_t partOfCell(std::int64_t length, std::int64_t parts,
                                                std::int64_t cell) noexcept {
  const std::int64_t narrow = length / parts;
  const std::int64_t wideCells = (length % parts) * (narrow + 1);
  return cell < wideCells ? cell / (narrow + 1) : (length % parts) + ((cell - wideCells) / narrow);
}

/// The part that owns lattice point `point` (0 .. length × order) of the same axis, whose
/// lattice has `order` points a cell (2 for second-order cells): the first whose cells reach it.
[[nodiscard]] constexpr std::int64_t partOfPoint(std::int64_t length, std::int64_t parts,
                                                 std::int64_t order, std::int64_t point) noexcept {
  return point == 0 ? 0 : partOfCell(length, parts, (point - 1) / order);
}

/// The first lattice point part owns along the axis, its cells starting at cell firstCell: every
/// point before it belongs to a part before it, so it also counts those points.
[[nodiscard]] constexpr std::int64_t firstOwnedPoint(std::int64_t firstCell,
                                                     std::int64_t order) noexcept {
  return firstCell == 0 ? 0 : (firstCell * order) + 1;
}

/// How far cell `cell` lies from the cells first .. last along an axis: 0 within, 1 next to them.
[[nodiscard]] constexpr std::int64_t cellGap(std::int64_t cell, std::int64_t first,
                                             std::int64_t last) noexcept {
  return cell < first ? first - cell : cell > last ? cell - last : 0;
}

}  // namespace rectmesh::mpi::detail
