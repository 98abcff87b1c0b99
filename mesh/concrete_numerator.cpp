#include "mesh/concrete_numerator.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <string>

namespace rectmesh {

ConcreteNumerator::ConcreteNumerator(std::int32_t elementsPerRow) noexcept
    : rowLength(elementsPerRow) {}

void ConcreteNumerator::numberNodes(std::int32_t elementNumber, NodesOut out) const {
  if (rowLength == 0) {
    throw std::domain_error("ConcreteNumerator: cannot number element " +
                            std::to_string(elementNumber) + " in rows of rowLength 0");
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
  const std::array<std::int64_t, NodesPerElement> wide{first, first + 1, first + length + 2,
                                                       first + length + 1};

  NodeArray scratch{};
  for (std::size_t corner = 0; corner < NodesPerElement; ++corner) {
    if (wide.at(corner) < std::numeric_limits<NodeNumber>::min() ||
        wide.at(corner) > std::numeric_limits<NodeNumber>::max()) {
      throw std::overflow_error("ConcreteNumerator: node number " +
                                std::to_string(wide.at(corner)) + " of element " +
                                std::to_string(elementNumber) + " with rowLength " +
                                std::to_string(rowLength) + " does not fit a 32-bit node number");
    }
    scratch.at(corner) = static_cast<NodeNumber>(wide.at(corner));
  }
  std::copy(scratch.begin(), scratch.end(), out.begin());
}

}  // namespace rectmesh
