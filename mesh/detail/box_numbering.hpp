#pragma once

// Internal to the library (not installed): the closed forms of a structured box of any number of
// axes, of which StructuredMesh<D> is the face.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>

namespace rectmesh::detail {

/// An unsigned integer of 128 bits, for sums of products of two 64-bit counts.
__extension__ using WideCount = unsigned __int128;

/// The decimal digits of value.
[[nodiscard]] inline std::string decimalDigits(WideCount value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

/// A box of cells[axis] cells along each axis, its nodes numbered along the axes in `order`
/// (order[0] fastest), from 1: node number = 1 + sum over axes of index[axis] × stride[axis].
/// Elements are numbered along axis 0 first, then 1, and so on. The caller makes sure that every
/// node number fits std::int64_t.
template <std::size_t Axes>
class BoxNumbering {
 public:
  using Index = std::array<std::int64_t, Axes>;
  using Order = std::array<std::size_t, Axes>;

  BoxNumbering(const Index& cells, const Order& order) noexcept
      : cellCounts(cells), axisOrder(order) {
    for (std::size_t axis = 0; axis < Axes; ++axis) {
      nodeCounts[axis] = cells[axis] + 1;
    }
    std::int64_t stride = 1;
    for (const std::size_t axis : order) {
      strides[axis] = stride;
      stride *= nodeCounts[axis];
    }
    std::int64_t elementStride = 1;
    for (const std::size_t axis : elementOrder()) {
      elementStrides[axis] = elementStride;
      elementStride *= cellCounts[axis];
    }
  }

  /// The axes in element order: axis 0 fastest.
  [[nodiscard]] static constexpr Order elementOrder() noexcept {
    Order order{};
    for (std::size_t axis = 0; axis < Axes; ++axis) {
      order[axis] = axis;
    }
    return order;
  }

  [[nodiscard]] const Index& cells() const noexcept { return cellCounts; }
  [[nodiscard]] const Index& nodesAlong() const noexcept { return nodeCounts; }
  [[nodiscard]] const Index& stride() const noexcept { return strides; }
  [[nodiscard]] const Index& elementStride() const noexcept { return elementStrides; }
  [[nodiscard]] const Order& order() const noexcept { return axisOrder; }

  /// The number of the node at grid point `point`.
  [[nodiscard]] std::int64_t node(const Index& point) const noexcept {
    std::int64_t number = 1;
    for (std::size_t axis = 0; axis < Axes; ++axis) {
      number += point[axis] * strides[axis];
    }
    return number;
  }

  /// The number of the element whose lowest grid point is `cell`.
  [[nodiscard]] std::int64_t element(const Index& cell) const noexcept {
    std::int64_t number = 1;
    for (std::size_t axis = 0; axis < Axes; ++axis) {
      number += cell[axis] * elementStrides[axis];
    }
    return number;
  }

  /// The largest difference of two node numbers of one element: every element spans its lowest
  /// to its highest corner, one stride along each axis.
  [[nodiscard]] std::int64_t bandwidth() const noexcept {
    std::int64_t sum = 0;
    for (const std::int64_t stride : strides) {
      sum += stride;
    }
    return sum;
  }

  /// The sum over nodes i of i - f(i), f(i) the smallest node sharing an element with i, exactly.
  /// The smallest neighbour of grid point p is the one at max(p[axis] - 1, 0) along every axis,
  /// so i - f(i) is one stride for each axis along which p is off the lowest line: the sum is,
  /// per axis, the stride times the points off that axis's lowest line. Each is below the node
  /// count and so is each stride, both below 2^63: a term is below 2^126, a sum of up to three
  /// below 2^128.
  [[nodiscard]] WideCount wideProfile() const noexcept {
    WideCount sum = 0;
    for (std::size_t axis = 0; axis < Axes; ++axis) {
      auto term = static_cast<WideCount>(cellCounts[axis]);
      for (std::size_t other = 0; other < Axes; ++other) {
        if (other != axis) {
          term *= static_cast<WideCount>(nodeCounts[other]);
        }
      }
      sum += term * static_cast<WideCount>(strides[axis]);
    }
    return sum;
  }

  /// wideProfile(), or nothing when it does not fit std::int64_t.
  [[nodiscard]] std::optional<std::int64_t> profile() const noexcept {
    const WideCount sum = wideProfile();
    if (sum > static_cast<WideCount>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(sum);
  }

  /// The corner nodes of elements first .. first + out.size() / Corners - 1 (1-based, in
  /// range) into out, Corners of them an element, corner c at the offsets corners[c] (0 or 1 per
  /// axis) from the element's lowest grid point.
  template <std::size_t Corners>
  void elementNodes(std::int64_t first, std::span<std::int64_t> out,
                    const std::array<Index, Corners>& corners) const noexcept {
    const std::array<std::int64_t, Corners> delta = cornerOffsets(corners);
    const std::int64_t step = strides[0];
    forEachRun(cellCounts, elementOrder(), first - 1, out.size() / Corners,
               [&](std::size_t offset, std::size_t length, const Index& element) {
                 std::int64_t base = node(element);
                 const std::span<std::int64_t> run =
                     out.subspan(offset * Corners, length * Corners);
                 for (std::size_t k = 0; k < length; ++k) {
                   const std::span<std::int64_t, Corners> nodes =
                       run.subspan(k * Corners).template first<Corners>();
                   std::transform(delta.begin(), delta.end(), nodes.begin(),
                                  [base](std::int64_t corner) { return base + corner; });
                   base += step;
                 }
               });
  }

  /// The node number differences of corners (offsets 0 or 1 per axis) from an element's lowest
  /// grid point.
  template <std::size_t Corners>
  [[nodiscard]] std::array<std::int64_t, Corners> cornerOffsets(
      const std::array<Index, Corners>& corners) const noexcept {
    std::array<std::int64_t, Corners> delta{};
    std::transform(corners.begin(), corners.end(), delta.begin(),
                   [this](const Index& corner) { return node(corner) - 1; });
    return delta;
  }

  /// Calls run(offset, length, start) for the runs of nodes first .. first + count - 1 (1-based,
  /// in range) along the fastest node axis: the nodes offset .. offset + length - 1 of the range
  /// are the grid points start, start + 1, ... along order()[0].
  template <typename Run>
  void forEachNodeRun(std::int64_t first, std::size_t count, Run&& run) const {
    forEachRun(nodeCounts, axisOrder, first - 1, count, run);
  }

  /// Calls run(offset, length, start, along) for the runs of the grid points on the plane where
  /// the index along axis is level, from the 0-based position first to first + count - 1 (in
  /// range) in increasing node number: the points offset .. offset + length - 1 are start,
  /// start + 1, ... along the axis `along`, the fastest of the others.
  template <typename Run>
  void forEachPlaneNodeRun(std::size_t axis, std::int64_t level, std::int64_t first,
                           std::size_t count, Run&& run) const {
    forEachPlaneRun(nodeCounts, axisOrder, axis, level, first, count, run);
  }

  /// As forEachPlaneNodeRun, for the elements whose lowest grid point is at level along axis
  /// (level within the cells), in increasing element number.
  template <typename Run>
  void forEachPlaneElementRun(std::size_t axis, std::int64_t level, std::int64_t first,
                              std::size_t count, Run&& run) const {
    forEachPlaneRun(cellCounts, elementOrder(), axis, level, first, count, run);
  }

  /// Walks count points of a box of extent points per axis, from the 0-based position start in
  /// the order given, one run along order[0] at a time: one division per axis for the whole walk,
  /// none per point.
  template <typename Run>
  static void forEachRun(const Index& extent, const Order& order, std::int64_t start,
                         std::size_t count, Run&& run) {
    Index index{};
    std::int64_t rest = start;
    for (const std::size_t axis : order) {
      index[axis] = rest % extent[axis];
      rest /= extent[axis];
    }
    const std::size_t fastest = order[0];
    std::size_t done = 0;
    while (done < count) {
      const auto left = static_cast<std::size_t>(extent[fastest] - index[fastest]);
      const std::size_t length = std::min(count - done, left);
      run(done, length, static_cast<const Index&>(index));
      done += length;
      index[fastest] += static_cast<std::int64_t>(length);
      for (std::size_t level = 0; level + 1 < Axes && index[order[level]] == extent[order[level]];
           ++level) {
        index[order[level]] = 0;
        ++index[order[level + 1]];
      }
    }
  }

 private:
  // Walks the points of extent whose index along axis is level: the box of extent flattened to
  // one point along axis, that axis moved to the slowest place so that runs go along the others.
  // Numbers grow with the index along each axis in order, so the walk goes in increasing number.
  template <typename Run>
  static void forEachPlaneRun(Index extent, const Order& order, std::size_t axis,
                              std::int64_t level, std::int64_t first, std::size_t count,
                              Run&& run) {
    extent[axis] = 1;
    Order others{};
    std::copy_if(order.begin(), order.end(), others.begin(),
                 [axis](std::size_t other) { return other != axis; });
    others[Axes - 1] = axis;
    forEachRun(extent, others, first, count,
               [&](std::size_t offset, std::size_t length, const Index& start) {
                 Index point = start;
                 point[axis] = level;
                 run(offset, length, static_cast<const Index&>(point), others[0]);
               });
  }

  Index cellCounts;
  Order axisOrder;
  Index nodeCounts{};
  Index strides{};
  Index elementStrides{};
};

}  // namespace rectmesh::detail
