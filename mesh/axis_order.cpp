#include <rectmesh/mesh/axis_order.hpp>

#include <algorithm>

namespace rectmesh {

std::string_view axisOrderName(AxisOrder order) noexcept {
  switch (order) {
    case AxisOrder::Rows:
      return "rows";
    case AxisOrder::Columns:
      return "columns";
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

std::optional<AxisOrder> axisOrderFromName(std::string_view name, int dimension) noexcept {
  for (const AxisOrder order : axisOrdersOf(dimension)) {
    if (name == axisOrderName(order)) {
      return order;
    }
  }
  return std::nullopt;
}

template <std::size_t D>
AxisOrder narrowestAxisOrder(const std::array<std::int64_t, D>& cells) noexcept {
  // Order (a, b, c) has bandwidth 1 + n_a + n_a n_b, smallest with the nodes along a fewest and
  // along b next fewest; only axes of equal length tie, and x before y before z among them is the
  // first such order. Ties are broken by the axis rather than by a stable sort, which takes a
  // buffer from the heap (and quietly does without when there is none); by insertion, as the
  // axes are few.
  std::array<std::size_t, D> axes = axisOrderAxes<D>(axisOrdersOf(D).front());
  const auto before = [&cells](std::size_t a, std::size_t b) {
    return cells.at(a) != cells.at(b) ? cells.at(a) < cells.at(b) : a < b;
  };
  for (std::size_t k = 1; k < D; ++k) {
    for (std::size_t at = k; at > 0 && before(axes.at(at), axes.at(at - 1)); --at) {
      std::swap(axes.at(at), axes.at(at - 1));
    }
  }
  const std::span<const AxisOrder> orders = axisOrdersOf(D);
  const auto found = std::find_if(orders.begin(), orders.end(), [&axes](AxisOrder order) {
    return axisOrderAxes<D>(order) == axes;
  });
  return found == orders.end() ? orders.front() : *found;
}

template AxisOrder narrowestAxisOrder<2>(const std::array<std::int64_t, 2>&) noexcept;
template AxisOrder narrowestAxisOrder<3>(const std::array<std::int64_t, 3>&) noexcept;

}  // namespace rectmesh
