/*
 * Vets the dimensions of a structured mesh and yields its element count: signs first, then the
 * empty case, then the size of the largest node number.
 */
#include <rectmesh/mesh/element_mesh.hpp>

#include <limits>
#include <stdexcept>
#include <string>

#include <rectmesh/elements/node_numbers.hpp>

namespace rectmesh {

namespace {

void requireNotNegative(const char* dimension, std::int32_t value) {
  if (value < 0) {
    throw std::invalid_argument(std::string("ElementMesh: ") + dimension +
                                " must not be negative, got " + std::to_string(value));
  }
}

}  // namespace

std::int32_t checkedElementCount(std::int32_t rows, std::int32_t columns) {
  requireNotNegative("rows", rows);
  requireNotNegative("columns", columns);
  // Leaving here spares an empty mesh the size test: 0 rows of 2147483647 columns give 0.
  if (rows == 0 || columns == 0) {
    return 0;
  }
  // The largest node number bounds every element count and node number the mesh computes.
  const std::int64_t largestNode =
      (static_cast<std::int64_t>(rows) + 1) * (static_cast<std::int64_t>(columns) + 1);
  if (largestNode > std::numeric_limits<NodeNumber>::max()) {
    throw std::length_error("ElementMesh: " + std::to_string(rows) + " rows of " +
                            std::to_string(columns) + " columns need node numbers up to " +
                            std::to_string(largestNode) + ", beyond " +
                            std::to_string(std::numeric_limits<NodeNumber>::max()));
  }
  // The 32-bit product cannot overflow, being smaller than the node count that just passed.
  return rows * columns;
}

}  // namespace rectmesh
