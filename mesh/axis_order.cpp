#include <rectmesh/mesh/axis_order.hpp>

#include <algorithm>

namespace rectmesh {

std::string_view axisOrderName(AxisOrder order) noexcept {
  switch (order) {
    case AxisOrder::Xyz:
      return "xyz";
    case AxisOrder::Xzy:
      return "xzy";
    case AxisOrder::Yxz:
      return "yxz";
    case AxisOrder::Yzx:
      return "yzx";
    case AxisOrder::Zxy:
      return "zxy";
    case AxisOrder::Zyx:
      return "zyx";
  }
  return "unknown";
}

std::optional<AxisOrder> axisOrderFromName(std::string_view name) noexcept {
  for (const AxisOrder order : AxisOrders) {
    if (name == axisOrderName(order)) {
      return order;
    }
  }
  return std::nullopt;
}

std::array<std::size_t, 3> axisOrderAxes(AxisOrder order) noexcept {
  // The name spells the axes: 'x' is axis 0.
  const std::string_view name = axisOrderName(order);
  std::array<std::size_t, 3> axes{0, 1, 2};
  if (name.size() == axes.size()) {
    std::transform(name.begin(), name.end(), axes.begin(),
                   [](char letter) { return static_cast<std::size_t>(letter - 'x'); });
  }
  return axes;
}

AxisOrder narrowestAxisOrder(std::int64_t layers, std::int64_t rows,
                             std::int64_t columns) noexcept {
  // Order (a, b, c) has bandwidth 1 + n_a + n_a n_b, smallest with the nodes along a fewest and
  // along b next fewest; only axes of equal length tie, and x before y before z among them is the
  // first such order of AxisOrders. Ties are broken by the axis rather than by a stable sort,
  // which takes a buffer from the heap (and quietly does without when there is none).
  const std::array<std::int64_t, 3> cells{columns, rows, layers};
  std::array<std::size_t, 3> axes{0, 1, 2};
  std::sort(axes.begin(), axes.end(), [&cells](std::size_t a, std::size_t b) {
    return cells.at(a) != cells.at(b) ? cells.at(a) < cells.at(b) : a < b;
  });
  const auto* const found =
      std::find_if(AxisOrders.begin(), AxisOrders.end(),
                   [&axes](AxisOrder order) { return axisOrderAxes(order) == axes; });
  return found == AxisOrders.end() ? AxisOrder::Xyz : *found;
}

}  // namespace rectmesh
