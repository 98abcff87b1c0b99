/*
 * Turns a block's node range into fixed-width slots of coordinate digits, the fast-axis lines
 * first and the slow-axis lines after them, in the order forEachNode later walks them.
 */
#include <rectmesh/io/grid_digits.hpp>

#include <algorithm>

namespace rectmesh::io {

GridDigits::GridDigits(const StructuredGrid& grid, GlobalNumber first, std::uint64_t count)
    : nodes(count), alongX(grid.rule() == NumberingRule::Rows) {
  // An empty block keeps no slots; firstFast + count - 1 below could otherwise wrap around.
  if (count == 0) {
    return;
  }
  const AxisLines& fastAxis = alongX ? grid.xLines() : grid.yLines();
  const AxisLines& slowAxis = alongX ? grid.yLines() : grid.xLines();
  const auto run = static_cast<std::uint64_t>(fastAxis.cells()) + 1;
  const auto start = static_cast<std::uint64_t>(first - 1);
  period = static_cast<std::size_t>(run);
  firstFast = static_cast<std::size_t>(start % run);
  fastSlots = static_cast<std::size_t>(std::min(count, run));
  const auto firstSlow = static_cast<std::int64_t>(start / run);
  // Counts the runs the block touches, a partial first one included: with 4 nodes a run, first 3
  // and count 6, firstFast is 2 and (2 + 6 - 1) / 4 + 1 = 2 slow lines.
  const auto slowSlots = static_cast<std::size_t>((firstFast + count - 1) / run + 1);

  storage.resize((fastSlots + slowSlots) * MaxNumberChars);
  sizes.resize(fastSlots + slowSlots);
  std::size_t line = firstFast;
  for (std::size_t slot = 0; slot < fastSlots; ++slot) {
    format(slot, fastAxis[static_cast<std::int64_t>(line)]);
    if (++line == period) {
      line = 0;
    }
  }
  for (std::size_t k = 0; k < slowSlots; ++k) {
    format(fastSlots + k, slowAxis[firstSlow + static_cast<std::int64_t>(k)]);
  }
}

void GridDigits::format(std::size_t slot, double value) noexcept {
  char* out = storage.data() + slot * MaxNumberChars;
  sizes[slot] = static_cast<std::uint8_t>(putShortest(out, value) - out);
}

}  // namespace rectmesh::io
