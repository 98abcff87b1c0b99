#include <rectmesh/io/sources/grid_digits.hpp>

#include <algorithm>

namespace rectmesh::io {

template <std::size_t D>
GridDigits::GridDigits(const StructuredMesh<D>& mesh, GlobalNumber first, std::uint64_t count)
    : nodes(count) {
  if (count == 0) {
    return;
  }
  const std::array<std::size_t, D> order = axisOrderAxes<D>(mesh.order());
  std::array<const AxisLines*, 3> lines{};
  std::array<std::size_t, 3> axes{0, 1, 2};
  for (std::size_t level = 0; level < D; ++level) {
    axes.at(level) = order.at(level);
    lines.at(level) = &mesh.lines(order.at(level));
  }
  layOut(lines, axes, first);
}

template GridDigits::GridDigits(const StructuredMesh<2>&, GlobalNumber, std::uint64_t);
template GridDigits::GridDigits(const StructuredMesh<3>&, GlobalNumber, std::uint64_t);

void GridDigits::layOut(const std::array<const AxisLines*, 3>& lines,
                        const std::array<std::size_t, 3>& axes, GlobalNumber first) {
  // Level k's line of the block's node j is ((start + j) / stride) mod period, stride the nodes
  // of a run of every faster level: the block meets lines at the runs from start / stride to
  // (start + nodes - 1) / stride, at most period of them apart, so slot s holds the line of run
  // start / stride + s, wrapped.
  const auto start = static_cast<std::uint64_t>(first - 1);
  std::uint64_t stride = 1;
  std::size_t slots = 0;
  std::array<std::size_t, 3> counts{};
  for (std::size_t level = 0; level < lines.size(); ++level) {
    const auto period =
        lines.at(level) == nullptr ? 1 : static_cast<std::uint64_t>(lines.at(level)->cells()) + 1;
    const std::uint64_t firstRun = start / stride;
    const std::uint64_t lastRun = (start + nodes - 1) / stride;
    Level& each = levels.at(level);
    each.axis = axes.at(level);
    each.period = static_cast<std::size_t>(period);
    each.firstLine = static_cast<std::size_t>(firstRun % period);
    each.firstSlot = slots;
    counts.at(level) = static_cast<std::size_t>(std::min(lastRun - firstRun + 1, period));
    slots += counts.at(level);
    levelOf.at(each.axis) = level;
    // The slowest level's stride is never used, and may pass 64 bits for no node.
    if (level + 1 < lines.size()) {
      stride *= period;
    }
  }
  storage.resize(slots * MaxNumberChars);
  sizes.resize(slots);
  for (std::size_t level = 0; level < lines.size(); ++level) {
    const Level& each = levels.at(level);
    std::size_t line = each.firstLine;
    for (std::size_t slot = 0; slot < counts.at(level); ++slot) {
      format(each.firstSlot + slot, lines.at(level) == nullptr
                                        ? 0.0
                                        : (*lines.at(level))[static_cast<std::int64_t>(line)]);
      if (++line == each.period) {
        line = 0;
      }
    }
  }
}

void GridDigits::format(std::size_t slot, double value) noexcept {
  char* out = storage.data() + slot * MaxNumberChars;
  sizes[slot] = static_cast<std::uint8_t>(putShortest(out, value) - out);
}

}  // namespace rectmesh::io
