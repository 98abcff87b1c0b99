/*
 * Cuts the elements of a structured mesh into blocks and finds the elements of a piece, with or
 * without ghost layers. The constructor checks the counts and settles the blocks along each axis;
 * the queries change nothing and derive each piece afresh from those two arrays. ghostedBlock
 * starts from the result of block and widens it within the mesh.
 */
#include <rectmesh/io/sources/structured_partition.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>

#include <rectmesh/io/sources/axis_partition.hpp>

namespace rectmesh::io {

namespace {

template <std::size_t D>
constexpr const char* ownerName = D == 2 ? "GridPartition" : "BoxPartition";

// "a 3 x 4 grid" or "a box of 2 layers, 3 rows and 4 columns".
template <std::size_t D>
std::string meshText(const std::array<std::int64_t, D>& cells) {
  // Counts are held x first but read rows first, hence the reversed indices.
  if constexpr (D == 2) {
    return "a " + std::to_string(cells[1]) + " x " + std::to_string(cells[0]) + " grid";
  } else {
    return "a box of " + std::to_string(cells[2]) + " layers, " + std::to_string(cells[1]) +
           " rows and " + std::to_string(cells[0]) + " columns";
  }
}

}  // namespace

template <std::size_t D>
StructuredPartition<D>::StructuredPartition(const std::array<std::int64_t, D>& cells,
                                            std::int64_t pieces)
    : meshCells(cells) {
  const std::string owner = std::string(ownerName<D>) + ": ";
  const std::string pieceText = std::to_string(pieces) + " pieces";
  // Every count is tested before the products below, which rely on factors of at least 1.
  bool counted = pieces >= 1;
  for (const std::int64_t each : cells) {
    counted = counted && each >= 1;
  }
  if (!counted) {
    throw std::invalid_argument(owner + pieceText + " of " + meshText<D>(cells) +
                                ": every count must be at least 1");
  }
  std::int64_t elements = 1;
  for (const std::int64_t each : cells) {
    // The product is only tested, not kept. Since no axis has more blocks than elements, this also
    // keeps the product in pieces() within range. Three axes of 3,000,000 elements would give
    // 2.7e19 and are refused.
    if (__builtin_mul_overflow(elements, each, &elements)) {
      throw std::invalid_argument(owner + "the elements of " + meshText<D>(cells) +
                                  " do not fit a 64-bit number");
    }
  }
  // leastCut fills blocks, and a false result means no shape fits.
  if (!detail::leastCut(cells, pieces, blocks)) {
    throw std::invalid_argument(owner + pieceText +
                                (D == 2 ? " are no columns and rows of blocks of "
                                        : " are no blocks along x, y and z of ") +
                                meshText<D>(cells));
  }
}

template <std::size_t D>
std::int64_t StructuredPartition<D>::pieces() const noexcept {
  std::int64_t product = 1;
  for (const std::int64_t each : blocks) {
    product *= each;
  }
  return product;
}

template <std::size_t D>
StructuredBlock<D> StructuredPartition<D>::block(std::int64_t piece) const {
  // Without this test a piece past the end would wrap round to an earlier block, as the last
  // quotient is dropped.
  if (piece < 0 || piece >= pieces()) {
    throw std::out_of_range(std::string(ownerName<D>) + "::block: piece " + std::to_string(piece) +
                            " is outside 0 .. " + std::to_string(pieces() - 1));
  }
  StructuredBlock<D> block;
  std::int64_t rest = piece;
  // Peels off the block index along each axis, x first: with 2 x 3 blocks, piece 5 is block 5 % 2
  // = 1 along x, leaving 2, so block 2 along y.
  for (std::size_t axis = 0; axis < D; ++axis) {
    const detail::AxisPart part =
        detail::axisPart(meshCells.at(axis), blocks.at(axis), rest % blocks.at(axis));
    rest /= blocks.at(axis);
    block.first.at(axis) = part.first;
    block.count.at(axis) = part.cells;
  }
  return block;
}

template <std::size_t D>
StructuredBlock<D> StructuredPartition<D>::ghostedBlock(std::int64_t piece,
                                                        std::int64_t ghostLayers) const {
  if (ghostLayers < 0) {
    throw std::invalid_argument(std::string(ownerName<D>) + "::ghostedBlock: " +
                                std::to_string(ghostLayers) + " ghost layers are below 0");
  }
  // An unknown piece throws here, after the test on ghostLayers.
  const StructuredBlock<D> owned = block(piece);
  StructuredBlock<D> grown;
  for (std::size_t axis = 0; axis < D; ++axis) {
    // Layers beyond the mesh reach no further than its ends: no sum here can overflow.
    const std::int64_t first = owned.first.at(axis);
    const std::int64_t end = first + owned.count.at(axis);
    const std::int64_t cells = meshCells.at(axis);
    // Each end grows by the layers asked for or the room left, whichever is less. With 10 cells,
    // elements 4 to 6 and 5 layers, first drops by 4 to 0 and end rises by 3 to 10, a count of 10.
    // The count subtracts the grown first, so that is set beforehand.
    grown.first.at(axis) = first - std::min(ghostLayers, first);
    grown.count.at(axis) = end + std::min(ghostLayers, cells - end) - grown.first.at(axis);
  }
  return grown;
}

template class StructuredPartition<2>;
template class StructuredPartition<3>;

}  // namespace rectmesh::io
