#pragma once

#include <cstdint>

namespace rectmesh::io {

/// A block of a box's elements: element layers firstLayer .. firstLayer + layers - 1, rows
/// firstRow .. firstRow + rows - 1 and columns firstColumn .. firstColumn + columns - 1, counted
/// from 0 at the lowest corner (x, y and z least).
struct BoxBlock {
  std::int64_t firstLayer = 0;
  std::int64_t layers = 0;
  std::int64_t firstRow = 0;
  std::int64_t rows = 0;
  std::int64_t firstColumn = 0;
  std::int64_t columns = 0;
  friend bool operator==(const BoxBlock&, const BoxBlock&) = default;
};

/// A layers × rows × columns box cut into pieces, blocks of it laid out as across blocks along
/// x by up along y by deep along z (across × up × deep = the pieces, none more than the box's
/// elements along its axis): GridPartition in three dimensions, by the same rule.
///
/// Of the shapes that fit, the partition takes the one whose cuts have the least area,
/// (across - 1) × rows × layers + (up - 1) × columns × layers + (deep - 1) × columns × rows
/// element faces: the pieces then share the fewest nodes and are as near cubes as their count
/// allows (a cube in 8 pieces is 2 × 2 × 2, a 1 × 10 × 40 box in 4 is 4 × 1 × 1). A tie goes to
/// fewer blocks along x, then fewer along y. The blocks along an axis are its elements / blocks
/// wide or one wider, the wider first. Piece k is counted as elements are: x fastest, then y,
/// then z, block (k % across, k / across % up, k / (across × up)).
class BoxPartition {
 public:
  /// Throws std::invalid_argument, naming the values, when layers, rows, columns or pieces is
  /// below 1, when the elements do not fit std::int64_t, or when no shape fits: more pieces than
  /// elements, or a count whose every factoring into three has more blocks along an axis than
  /// the box has elements along it (5 pieces of a 2 × 2 × 2 box).
  BoxPartition(std::int64_t layers, std::int64_t rows, std::int64_t columns, std::int64_t pieces);

  [[nodiscard]] std::int64_t pieces() const noexcept { return across * up * deep; }
  /// Blocks along x.
  [[nodiscard]] std::int64_t blocksAcross() const noexcept { return across; }
  /// Blocks along y.
  [[nodiscard]] std::int64_t blocksUp() const noexcept { return up; }
  /// Blocks along z.
  [[nodiscard]] std::int64_t blocksDeep() const noexcept { return deep; }

  /// Piece `piece` (0 .. pieces() - 1); throws std::out_of_range, naming it, outside.
  [[nodiscard]] BoxBlock block(std::int64_t piece) const;

 private:
  std::int64_t boxLayers;
  std::int64_t boxRows;
  std::int64_t boxColumns;
  std::int64_t across = 1;
  std::int64_t up = 1;
  std::int64_t deep = 1;
};

}  // namespace rectmesh::io
