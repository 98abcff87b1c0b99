#include <rectmesh/mesh/numerator.hpp>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

namespace rectmesh {

ConcreteNumerator::ConcreteNumerator(std::int32_t elementsPerRow) noexcept
    : rowLength(elementsPerRow) {}

void ConcreteNumerator::numberNodes(std::int32_t elementNumber, NodesOut out) const {
  if (rowLength < 1) {
    throw std::domain_error("ConcreteNumerator: cannot number element " +
                            std::to_string(elementNumber) + " in rows of rowLength " +
                            std::to_string(rowLength) + "; rowLength must be at least 1");
  }
  if (elementNumber < 1) {
    throw std::domain_error("ConcreteNumerator: element number " + std::to_string(elementNumber) +
                            " is below 1");
  }
  // Worked in 64 bits: no 32-bit element number or row length can overflow these steps, and the
  // results are checked before they are narrowed.
  const std::int64_t number = elementNumber;
  const std::int64_t length = rowLength;
  // The last element of a row is moved back by one so that it stays in its own row.
  const std::int64_t shifted = number % length == 0 ? number - 1 : number;
  const std::int64_t row = (shifted - shifted % length) / length;
  // Each earlier row has one node more than it has elements.
  const std::int64_t first = number + row;
  // With both inputs at least 1 every number is positive, and the upper right corner is the
  // largest of the four.
  const std::int64_t largest = first + length + 2;
  if (largest > std::numeric_limits<NodeNumber>::max()) {
    throw std::overflow_error("ConcreteNumerator: node number " + std::to_string(largest) +
                              " of element " + std::to_string(elementNumber) + " with rowLength " +
                              std::to_string(rowLength) + " does not fit a 32-bit node number");
  }
  const auto narrow = [](std::int64_t node) { return static_cast<NodeNumber>(node); };
  const NodeArray scratch{narrow(first), narrow(first + 1), narrow(largest),
                          narrow(first + length + 1)};
  std::copy(scratch.begin(), scratch.end(), out.begin());
}

void ConcreteNumerator::numberElements(std::int32_t firstElement, std::span<NodeArray> out) const {
  const std::int64_t length = rowLength;
  const std::int64_t last = std::int64_t{firstElement} + static_cast<std::int64_t>(out.size()) - 1;
  // Node numbers grow with the element number, so the last element's upper right corner is the
  // largest of the range.
  const bool fits =
      !out.empty() && length >= 1 && firstElement >= 1 &&
      last <= std::numeric_limits<std::int32_t>::max() &&
      last + (last - 1) / length + length + 2 <= std::numeric_limits<NodeNumber>::max();
  if (!fits) {
    // One by one, so a refusal names the very element and value numberNodes would.
    Numerator::numberElements(firstElement, out);
    return;
  }
  // Row by row, so that the inner loop runs without a branch.
  std::int32_t column = (firstElement - 1) % rowLength;
  NodeNumber lowerLeft = firstElement + (firstElement - 1) / rowLength;
  std::size_t next = 0;
  while (next < out.size()) {
    const std::size_t inRow =
        std::min(out.size() - next, static_cast<std::size_t>(rowLength - column));
    for (std::size_t offset = 0; offset < inRow; ++offset) {
      const auto node = lowerLeft + static_cast<NodeNumber>(offset);
      out[next + offset] = {node, node + 1, node + rowLength + 2, node + rowLength + 1};
    }
    next += inRow;
    // The row's last node column starts no element.
    lowerLeft += static_cast<NodeNumber>(inRow) + 1;
    column = 0;
  }
}

}  // namespace rectmesh
