/*
 * Chooses and builds the rule that numbers a plane mesh, either for a given order or for the
 * narrowest one.
 */
#include <rectmesh/mesh/numerator.hpp>

#include <array>
#include <stdexcept>
#include <string>

namespace rectmesh {

std::unique_ptr<Numerator> makeRule(AxisOrder order, std::int32_t rows, std::int32_t columns) {
  switch (order) {
    case AxisOrder::Rows:
      return std::make_unique<ConcreteNumerator>(columns);
    case AxisOrder::Columns:
      return std::make_unique<ColumnNumerator>(rows, columns);
    default:
      break;
  }
  throw std::invalid_argument("makeRule: no rule of the plane numbers nodes in the order " +
                              std::string(axisOrderName(order)));
}

std::unique_ptr<Numerator> narrowestRule(std::int32_t rows, std::int32_t columns) {
  // The counts go in axis order, x before y, so columns come first here although makeRule takes
  // rows first.
  return makeRule(narrowestAxisOrder<2>(std::array<std::int64_t, 2>{columns, rows}), rows, columns);
}

}  // namespace rectmesh
