/*
 * Turns a StructuredBox into owned cells and positions for the tests, in the box's own numbering
 * or under a permutation that shuffledNumbers can supply.
 */
#include "stored_boxes.hpp"

#include <cstddef>
#include <numeric>
#include <random>
#include <utility>

namespace rectmesh::testing {

StoredBox storedBox(const StructuredBox& box) {
  StoredBox stored{static_cast<std::int32_t>(box.layers()), static_cast<std::int32_t>(box.rows()),
                   static_cast<std::int32_t>(box.columns()), box.hexahedra(),
                   std::vector<Point3>(static_cast<std::size_t>(box.nodeCount()))};
  box.nodePositions(1, stored.positions);
  return stored;
}

// numbers must be a permutation of 1 .. nodeCount(): a repeated number would merge two nodes and
// leave another slot at its default position.
StoredBox renumberedBox(const StructuredBox& box, std::span<const NodeNumber> numbers) {
  StoredBox stored = storedBox(box);
  for (HexCell& cell : stored.cells) {
    for (NodeNumber& node : cell.nodes) {
      node = numbers[static_cast<std::size_t>(node) - 1];
    }
  }
  // Filled apart from the old positions, since moving them in place would overwrite some not yet
  // read. With numbers[0] = 5, corners naming node 1 now name 5, and its position goes to index 4.
  std::vector<Point3> positions(stored.positions.size());
  for (std::size_t k = 0; k < positions.size(); ++k) {
    positions[static_cast<std::size_t>(numbers[k]) - 1] = stored.positions[k];
  }
  stored.positions = std::move(positions);
  return stored;
}

std::vector<NodeNumber> shuffledNumbers(std::int64_t count) {
  std::vector<NodeNumber> numbers(static_cast<std::size_t>(count));
  std::iota(numbers.begin(), numbers.end(), 1);
  // Fisher-Yates on mt19937's own output, whose sequence the standard fixes (a distribution's
  // is each library's own).
  // NOLINTNEXTLINE(cert-msc32-c,cert-msc51-cpp): the same shuffle every run, on purpose
  std::mt19937 random(20240615U);
  // The remainder lies in 0 .. k - 1, so an entry may stay where it is; a count of 0 or 1 skips
  // the loop.
  for (std::size_t k = numbers.size(); k > 1; --k) {
    std::swap(numbers[k - 1], numbers[random() % k]);
  }
  return numbers;
}

}  // namespace rectmesh::testing
