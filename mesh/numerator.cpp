/*
 * The default way to number a block of elements: the range is checked once, then each entry is
 * filled by the rule's own numberNodes.
 */
#include <rectmesh/mesh/numerator.hpp>

#include <cstddef>
#include <limits>
#include <stdexcept>
#include <string>

namespace rectmesh {

void Numerator::numberElements(std::int32_t firstElement, std::span<NodeArray> out) const {
  if (out.empty()) {
    return;
  }
  // Summed in 64 bits: firstElement 2147483647 with two entries gives 2147483648, refused before
  // anything is written.
  const std::int64_t last = std::int64_t{firstElement} + static_cast<std::int64_t>(out.size()) - 1;
  if (last > std::numeric_limits<std::int32_t>::max()) {
    throw std::overflow_error("Numerator: elements " + std::to_string(firstElement) + " .. " +
                              std::to_string(last) + " do not fit 32-bit element numbers");
  }
  // No element number of the range overflows: the last one fits.
  for (std::size_t index = 0; index < out.size(); ++index) {
    numberNodes(firstElement + static_cast<std::int32_t>(index), out[index]);
  }
}

}  // namespace rectmesh
