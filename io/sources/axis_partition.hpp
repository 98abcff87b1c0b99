#pragma once

// Internal to the library (not installed): the cut of StructuredPartition, a
// box of cells along any number of axes cut into blocks, each axis into near-equal parts.

#include <cstdint>
#include <span>

namespace rectmesh::io::detail {

/// The parts along each axis, into blocks, of a box of lengths[axis] cells along each axis cut
/// into `pieces` blocks (the product of the parts): of the shapes whose parts along no axis
/// outnumber its cells, the one whose cuts are the least, the sum over axes of (parts - 1) ×
/// the product of the other axes' lengths (the element faces, or in 2-D edges, the cuts go
/// through, so the nodes the blocks share). A tie goes to fewer parts along axis 0, then along
/// axis 1, and so on. False, blocks unchanged, when no shape fits. Every length and pieces at
/// least 1 are the caller's to keep, and for three axes the product of the lengths within
/// std::int64_t: every cost is then exact (128-bit).
[[nodiscard]] bool leastCut(std::span<const std::int64_t> lengths, std::int64_t pieces,
                            std::span<std::int64_t> blocks);

/// Part `part` (0 .. parts - 1) of `length` cells cut into `parts` near-equal parts, the longer
/// ones (one cell longer) first.
struct AxisPart {
  std::int64_t first = 0;
  std::int64_t cells = 0;
};
[[nodiscard]] AxisPart axisPart(std::int64_t length, std::int64_t parts,
                                std::int64_t part) noexcept;

}  // namespace rectmesh::io::detail
