#pragma once

#include <cstdint>
#include <memory>

#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/numerator.hpp>

namespace rectmesh {

/// A new rule numbering a rows × columns mesh in order (AxisOrder::Rows: ConcreteNumerator,
/// AxisOrder::Columns: ColumnNumerator), for the mesh to own. Throws std::invalid_argument,
/// naming it, for an order of space.
[[nodiscard]] std::unique_ptr<Numerator> makeRule(AxisOrder order, std::int32_t rows,
                                                  std::int32_t columns);

/// makeRule of the narrowest order for a rows × columns mesh (narrowestAxisOrder): Rows when
/// columns <= rows, otherwise Columns.
[[nodiscard]] std::unique_ptr<Numerator> narrowestRule(std::int32_t rows, std::int32_t columns);

}  // namespace rectmesh
