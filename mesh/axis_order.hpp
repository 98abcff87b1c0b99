#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace rectmesh {

/// The order in which a box's nodes are numbered: the first letter names the axis along which
/// node numbers run fastest, the last the slowest. With n_a nodes along axis a, order (a, b, c)
/// puts neighbours along a 1 apart, along b n_a apart and along c n_a × n_b apart, so its
/// bandwidth is 1 + n_a + n_a × n_b. Elements are numbered x fastest, then y, then z, whatever
/// the order.
enum class AxisOrder { Xyz, Xzy, Yxz, Yzx, Zxy, Zyx };

/// Every order, in the order of the enumerators (the default, Xyz, first).
inline constexpr std::array<AxisOrder, 6> AxisOrders{
    AxisOrder::Xyz, AxisOrder::Xzy, AxisOrder::Yxz, AxisOrder::Yzx, AxisOrder::Zxy, AxisOrder::Zyx};

/// "xyz", "xzy", "yxz", "yzx", "zxy" or "zyx".
[[nodiscard]] std::string_view axisOrderName(AxisOrder order) noexcept;

/// The order of that name (as axisOrderName gives it); nothing for any other name.
[[nodiscard]] std::optional<AxisOrder> axisOrderFromName(std::string_view name) noexcept;

/// The axes of order from the fastest to the slowest, 0 for x, 1 for y, 2 for z.
[[nodiscard]] std::array<std::size_t, 3> axisOrderAxes(AxisOrder order) noexcept;

/// The order with the smallest bandwidth for a box of layers (z) × rows (y) × columns (x) cells:
/// the axis of fewest cells fastest and the longest slowest. Axes of equal length keep x before
/// y before z, so a tie gives the first of AxisOrders with the smallest bandwidth (a cube is
/// numbered xyz). Sizes below 1 are taken as they are; the box would refuse them.
[[nodiscard]] AxisOrder narrowestAxisOrder(std::int64_t layers, std::int64_t rows,
                                           std::int64_t columns) noexcept;

}  // namespace rectmesh
