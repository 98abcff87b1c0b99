#include <rectmesh/mesh/numerator.hpp>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

namespace rectmesh {

namespace {

constexpr std::int64_t largestNodeNumber = std::numeric_limits<NodeNumber>::max();

void requireAtLeastOne(const char* dimension, std::int32_t value) {
  if (value < 1) {
    throw std::domain_error(std::string("ColumnNumerator: ") + dimension +
                            " must be at least 1, got " + std::to_string(value));
  }
}

}  // namespace

ColumnNumerator::ColumnNumerator(std::int32_t rows, std::int32_t columns) noexcept
    : rowCount(rows), columnCount(columns) {}

void ColumnNumerator::numberNodes(std::int32_t elementNumber, NodesOut out) const {
  requireAtLeastOne("rows", rowCount);
  requireAtLeastOne("columns", columnCount);
  // Worked in 64 bits: no product or sum of 32-bit inputs here can overflow, and the results are
  // checked before they are narrowed.
  const std::int64_t elements = std::int64_t{rowCount} * columnCount;
  if (elementNumber < 1 || elementNumber > elements) {
    throw std::domain_error("ColumnNumerator: element number " + std::to_string(elementNumber) +
                            " is outside 1 .. " + std::to_string(elements) + " of a mesh of " +
                            std::to_string(rowCount) + " rows and " + std::to_string(columnCount) +
                            " columns");
  }
  const std::int64_t index = std::int64_t{elementNumber} - 1;
  const std::int64_t row = index / columnCount;
  const std::int64_t column = index % columnCount;
  const std::int64_t nodeColumn = std::int64_t{rowCount} + 1;
  const std::int64_t lowerLeft = column * nodeColumn + row + 1;
  // The upper right corner is the largest of the four.
  const std::int64_t largest = lowerLeft + nodeColumn + 1;
  if (largest > largestNodeNumber) {
    throw std::overflow_error("ColumnNumerator: node number " + std::to_string(largest) +
                              " of element " + std::to_string(elementNumber) + " with " +
                              std::to_string(rowCount) + " rows does not fit a 32-bit node number");
  }
  const auto narrow = [](std::int64_t node) { return static_cast<NodeNumber>(node); };
  const NodeArray scratch{narrow(lowerLeft), narrow(lowerLeft + nodeColumn), narrow(largest),
                          narrow(lowerLeft + 1)};
  std::copy(scratch.begin(), scratch.end(), out.begin());
}

void ColumnNumerator::numberElements(std::int32_t firstElement, std::span<NodeArray> out) const {
  const std::int64_t last = std::int64_t{firstElement} + static_cast<std::int64_t>(out.size()) - 1;
  // Every node of the mesh fits when its largest, (rows + 1) × (columns + 1), does.
  const bool fits =
      !out.empty() && rowCount >= 1 && columnCount >= 1 && firstElement >= 1 &&
      last <= std::int64_t{rowCount} * columnCount &&
      (std::int64_t{rowCount} + 1) * (std::int64_t{columnCount} + 1) <= largestNodeNumber;
  if (!fits) {
    // One by one, so a refusal names the very element and value numberNodes would.
    Numerator::numberElements(firstElement, out);
    return;
  }
  const std::int32_t nodeColumn = rowCount + 1;
  std::int32_t row = (firstElement - 1) / columnCount;
  std::int32_t column = (firstElement - 1) % columnCount;
  std::size_t next = 0;
  // Row by row, so that the inner loop runs without a branch.
  while (next < out.size()) {
    const std::size_t inRow =
        std::min(out.size() - next, static_cast<std::size_t>(columnCount - column));
    NodeNumber lowerLeft = column * nodeColumn + row + 1;
    for (std::size_t offset = 0; offset < inRow; ++offset) {
      out[next + offset] = {lowerLeft, lowerLeft + nodeColumn, lowerLeft + nodeColumn + 1,
                            lowerLeft + 1};
      lowerLeft += nodeColumn;
    }
    next += inRow;
    column = 0;
    ++row;
  }
}

}  // namespace rectmesh
