#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace rectmesh::io {

/// A block of a D-dimensional mesh's elements: count[a] elements from element first[a] along each
/// axis a (0 x, 1 y, 2 z), counted from 0 at the lowest corner.
template <std::size_t D>
struct StructuredBlock {
  std::array<std::int64_t, D> first{};
  std::array<std::int64_t, D> count{};
  friend bool operator==(const StructuredBlock&, const StructuredBlock&) = default;
};

/// The whole of a mesh of cells[a] elements along each axis as one block.
template <std::size_t D>
[[nodiscard]] constexpr StructuredBlock<D> wholeBlock(const std::array<std::int64_t, D>& cells) {
  return {{}, cells};
}

/// A mesh of cells[a] elements along each axis a cut into pieces, blocks of it laid out as
/// blocksAlong(a) blocks along each axis (their product the pieces, none more than the mesh's
/// elements along its axis).
///
/// Of the shapes that fit, the partition takes the one whose cuts are the least: the sum over
/// axes of (blocks - 1) × the product of the other axes' elements, the element edges (in 2-D)
/// or faces (in 3-D) the cuts go through. The pieces then share the fewest nodes and are as near
/// squares or cubes as their count allows (a square in 4 pieces is 2 × 2, a 10 × 40 grid 4 × 1
/// along x, a cube in 8 is 2 × 2 × 2). A tie goes to fewer blocks along x, then along y. The
/// blocks along an axis are its elements / blocks wide or one wider, the wider first. Piece k is
/// counted as elements are, x fastest, then y, then z.
template <std::size_t D>
class StructuredPartition {
 public:
  /// Throws std::invalid_argument, naming the values, when a count or pieces is below 1, when
  /// the elements do not fit std::int64_t, or when no shape fits: more pieces than elements, or a
  /// count whose every factoring has more blocks along an axis than the mesh has elements along
  /// it (7 pieces of a 3 × 3 grid, 5 of a 2 × 2 × 2 box).
  StructuredPartition(const std::array<std::int64_t, D>& cells, std::int64_t pieces);

  [[nodiscard]] std::int64_t pieces() const noexcept;
  /// Blocks along axis.
  [[nodiscard]] std::int64_t blocksAlong(std::size_t axis) const noexcept {
    return blocks.at(axis);
  }

  /// Piece `piece` (0 .. pieces() - 1); throws std::out_of_range, naming it, outside.
  [[nodiscard]] StructuredBlock<D> block(std::int64_t piece) const;
  /// Piece `piece` with ghostLayers (at least 0) layers of its neighbours' elements around it:
  /// every element at most ghostLayers elements away from the block along each axis, within the
  /// mesh. Throws std::out_of_range as block does, std::invalid_argument for ghostLayers below 0.
  [[nodiscard]] StructuredBlock<D> ghostedBlock(std::int64_t piece, std::int64_t ghostLayers) const;

 private:
  std::array<std::int64_t, D> meshCells;
  std::array<std::int64_t, D> blocks{};
};

extern template class StructuredPartition<2>;
extern template class StructuredPartition<3>;

}  // namespace rectmesh::io
