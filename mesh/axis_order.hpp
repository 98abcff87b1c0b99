#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace rectmesh {

/// The order in which a structured mesh's nodes are numbered, along one axis after the other.
/// In the plane: Rows numbers node rows one after the other, x fastest (ConcreteNumerator's
/// rule), Columns node columns, y fastest (ColumnNumerator's). In space the name spells the
/// axes, the first the one along which numbers run fastest: with n_a nodes along axis a, order
/// (a, b, c) puts neighbours along a 1 apart, along b n_a apart and along c n_a × n_b apart, so
/// its bandwidth is 1 + n_a + n_a × n_b. Elements are numbered x fastest, then y, then z,
/// whatever the order.
enum class AxisOrder { Rows, Columns, Xyz, Xzy, Yxz, Yzx, Zxy, Zyx };

/// Every order, those of the plane first, each dimension's default first.
inline constexpr std::array<AxisOrder, 8> AxisOrders{
    AxisOrder::Rows, AxisOrder::Columns, AxisOrder::Xyz, AxisOrder::Xzy,
    AxisOrder::Yxz,  AxisOrder::Yzx,     AxisOrder::Zxy, AxisOrder::Zyx};

/// The orders of a mesh of dimension 2 or 3, its default first; none for another dimension.
[[nodiscard]] constexpr std::span<const AxisOrder> axisOrdersOf(int dimension) noexcept {
  if (dimension == 2) {
    return std::span(AxisOrders).first(2);
  }
  if (dimension == 3) {
    return std::span(AxisOrders).subspan(2);
  }
  return {};
}

/// 2 for Rows and Columns, 3 for the others.
[[nodiscard]] constexpr int dimensionOf(AxisOrder order) noexcept {
  return order == AxisOrder::Rows || order == AxisOrder::Columns ? 2 : 3;
}

/// "rows", "columns", "xyz", "xzy", "yxz", "yzx", "zxy" or "zyx".
[[nodiscard]] std::string_view axisOrderName(AxisOrder order) noexcept;

/// The order of that name (as axisOrderName gives it) of a mesh of dimension; nothing for any
/// other name, a name of the other dimension's among them.
[[nodiscard]] std::optional<AxisOrder> axisOrderFromName(std::string_view name,
                                                         int dimension) noexcept;

/// The axes of order from the fastest to the slowest, 0 for x, 1 for y, 2 for z; an order of the
/// other dimension gives the axes in turn.
template <std::size_t D>
[[nodiscard]] constexpr std::array<std::size_t, D> axisOrderAxes(AxisOrder order) noexcept {
  std::array<std::size_t, D> axes{};
  for (std::size_t axis = 0; axis < D; ++axis) {
    axes.at(axis) = axis;
  }
  if (dimensionOf(order) != static_cast<int>(D)) {
    return axes;
  }
  if constexpr (D == 2) {
    if (order == AxisOrder::Columns) {
      axes = {1, 0};
    }
  } else {
    constexpr std::array<std::array<std::size_t, 3>, 6> spelled{
        {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}};
    axes = spelled.at(static_cast<std::size_t>(order) - 2);
  }
  return axes;
}

/// The order with the smallest bandwidth for a mesh of cells[a] cells along each axis a (x, y,
/// z): the axis of fewest cells fastest and the longest slowest. Axes of equal length keep x
/// before y before z, so a tie gives the first of axisOrdersOf(D) with the smallest bandwidth (a
/// square is numbered by rows, a cube xyz). Sizes below 1 are taken as they are; the mesh would
/// refuse them.
template <std::size_t D>
[[nodiscard]] AxisOrder narrowestAxisOrder(const std::array<std::int64_t, D>& cells) noexcept;

extern template AxisOrder narrowestAxisOrder<2>(const std::array<std::int64_t, 2>&) noexcept;
extern template AxisOrder narrowestAxisOrder<3>(const std::array<std::int64_t, 3>&) noexcept;

}  // namespace rectmesh
