#include <rectmesh/io/formats/text_sizes.hpp>

#include <algorithm>
#include <array>
#include <cassert>
#include <span>
#include <utility>

#include <rectmesh/io/pipeline/number_chars.hpp>

namespace rectmesh::io::detail {

namespace {

// One axis of a lattice: a step of it moves the numbers on by stride, past all `below` numbers
// of the faster axes.
struct Level {
  std::uint64_t stride = 0;
  std::uint64_t count = 0;
  std::uint64_t below = 1;
};

// The axes of more than one number, the smallest stride first; held in place, so that counting
// allocates nothing.
struct Levels {
  std::array<Level, 3> each{};
  std::size_t count = 0;
  [[nodiscard]] std::span<const Level> all() const noexcept { return {each.data(), count}; }
};

Levels levelsOf(const NumberLattice& lattice) noexcept {
  Levels levels;
  for (std::size_t axis = 0; axis < lattice.counts.size(); ++axis) {
    if (lattice.counts.at(axis) > 1) {
      levels.each.at(levels.count++) = {lattice.strides.at(axis), lattice.counts.at(axis), 1};
    }
  }
  // At most three: sorted by insertion, where std::sort's unrolled form makes g++ -O3 see a
  // read past the array.
  const std::span<Level> used(levels.each.data(), levels.count);
  for (std::size_t next = 1; next < used.size(); ++next) {
    for (std::size_t k = next; k > 0 && used[k].stride < used[k - 1].stride; --k) {
      std::swap(used[k], used[k - 1]);
    }
  }
  std::uint64_t below = 1;
  [[maybe_unused]] std::uint64_t span = 0;
  for (Level& level : used) {
    // Nested: one step of an axis spans less than its stride.
    assert(span < level.stride);
    level.below = below;
    below *= level.count;
    span += (level.count - 1) * level.stride;
  }
  return levels;
}

// The numbers from base on, over levels, that are at least threshold. The steps of the slowest
// axis that start at threshold or beyond count whole; of those before, only the last can reach
// it (the axes nest), and the search goes on within it.
std::uint64_t atLeast(std::uint64_t threshold, std::uint64_t base,
                      std::span<const Level> levels) noexcept {
  std::uint64_t found = 0;
  for (std::size_t k = levels.size(); k-- > 0;) {
    const Level& level = levels[k];
    if (base >= threshold) {
      return found + level.count * level.below;
    }
    const std::uint64_t first = (threshold - base - 1) / level.stride + 1;
    if (first < level.count) {
      found += (level.count - first) * level.below;
    }
    base += (std::min(first, level.count) - 1) * level.stride;
  }
  return found + (base >= threshold ? 1 : 0);
}

std::uint64_t charsOf(double value) noexcept {
  std::array<char, MaxNumberChars> text{};
  return static_cast<std::uint64_t>(putShortest(text.data(), value) - text.data());
}

std::uint64_t unsignedOf(std::int64_t value) noexcept { return static_cast<std::uint64_t>(value); }

// Across which axis side lies, and whether at its upper end: bottom and top across y, right and
// left across x, back and front across z.
constexpr std::array<std::size_t, 6> across{1, 0, 1, 0, 2, 2};
constexpr std::array<bool, 6> upper{false, true, true, false, false, true};

// The elements along each axis of a layout: a node fewer, but one in the plane's z.
std::array<std::uint64_t, 3> cellsOf(const StructuredLayout& layout) noexcept {
  return layout.fileElements.counts;
}

// The axes a cell has corners along: x and y, and z in space.
std::size_t axesOf(const StructuredLayout& layout) noexcept {
  return layout.lines[2] == nullptr ? 2 : 3;
}

// The digits of every number of node at corner offsets of elements over cells, for each offset
// of 0 or 1 along each of the axes free (the others at fixed[a]), less less.
std::uint64_t cornerSum(const StructuredLayout& layout, const std::array<std::uint64_t, 3>& cells,
                        const std::array<bool, 3>& free, const std::array<std::uint64_t, 3>& fixed,
                        GlobalNumber less) {
  std::uint64_t digits = 0;
  for (unsigned corner = 0; corner < 8; ++corner) {
    NumberLattice lattice{layout.nodes.base - less, layout.nodes.strides, cells};
    bool counted = true;
    for (std::size_t axis = 0; axis < 3; ++axis) {
      const bool up = (corner >> axis & 1U) != 0;
      if (up && !free.at(axis)) {
        counted = false;
        break;
      }
      const std::uint64_t offset = free.at(axis) ? (up ? 1 : 0) : fixed.at(axis);
      lattice.base += static_cast<GlobalNumber>(offset * layout.nodes.strides.at(axis));
    }
    if (counted) {
      digits += digitsOf(lattice);
    }
  }
  return digits;
}

}  // namespace

std::uint64_t numbersIn(const NumberLattice& lattice) noexcept {
  return lattice.counts[0] * lattice.counts[1] * lattice.counts[2];
}

std::uint64_t digitsOf(const NumberLattice& lattice) noexcept {
  const std::uint64_t numbers = numbersIn(lattice);
  if (numbers == 0) {
    return 0;
  }
  const Levels levels = levelsOf(lattice);
  auto largest = static_cast<std::uint64_t>(lattice.base);
  for (const Level& level : levels.all()) {
    largest += (level.count - 1) * level.stride;
  }
  // Each number has one digit, and one more for each power of ten from 10 on that it reaches
  // (up to 10^19, the last below 2^64).
  std::uint64_t digits = numbers;
  constexpr std::uint64_t ten = 10;
  std::uint64_t power = 1;
  while (largest / power >= ten) {
    power *= ten;
    digits += atLeast(power, static_cast<std::uint64_t>(lattice.base), levels.all());
  }
  return digits;
}

std::uint64_t digitsOfRun(std::uint64_t from, std::uint64_t count, std::uint64_t step) noexcept {
  return digitsOf({static_cast<GlobalNumber>(from), {step, 1, 1}, {count, 1, 1}});
}

std::optional<std::uint64_t> pointLinesBytes(const MeshSource& source, const PointLine& form) {
  const std::optional<StructuredLayout> layout = source.layout();
  if (!layout) {
    return std::nullopt;
  }
  const std::uint64_t nodes = numbersIn(layout->nodes);
  if (nodes != unsignedOf(source.nodeCount())) {
    return std::nullopt;
  }
  const std::size_t axes = axesOf(*layout);
  const std::uint64_t separator = form.separator.size();
  // A node's coordinates, the separators between them and its line end.
  std::uint64_t bytes = nodes * ((axes - 1) * separator + 1);
  if (axes == 2 && form.planeZero) {
    bytes += nodes * (separator + 1);
  }
  if (form.numbered) {
    bytes += digitsOfRun(1, nodes) + nodes * separator;
  }
  // Each line's digits, once for every node on it.
  for (std::size_t axis = 0; axis < axes; ++axis) {
    const AxisLines& lines = *layout->lines.at(axis);
    const std::uint64_t along = layout->nodes.counts.at(axis);
    if (along == 0) {
      continue;
    }
    std::uint64_t chars = 0;
    for (std::uint64_t k = 0; k < along; ++k) {
      chars += charsOf(lines[layout->firstLine.at(axis) + static_cast<std::int64_t>(k)]);
    }
    bytes += chars * (nodes / along);
  }
  return bytes;
}

std::optional<std::uint64_t> cornerDigits(const MeshSource& source, GlobalNumber less) {
  const std::optional<StructuredLayout> layout = source.layout();
  if (!layout || numbersIn(layout->fileElements) != unsignedOf(source.elementCount())) {
    return std::nullopt;
  }
  const std::size_t axes = axesOf(*layout);
  return cornerSum(*layout, cellsOf(*layout), {true, true, axes == 3}, {0, 0, 0}, less);
}

std::optional<std::uint64_t> fileNumberDigits(const MeshSource& source, bool nodes) {
  const std::int64_t count = nodes ? source.nodeCount() : source.elementCount();
  if (!source.isPiece()) {
    return digitsOfRun(1, unsignedOf(count));
  }
  const std::optional<StructuredLayout> layout = source.layout();
  if (!layout) {
    return std::nullopt;
  }
  const NumberLattice& numbers = nodes ? layout->fileNodes : layout->fileElements;
  if (numbersIn(numbers) != unsignedOf(count)) {
    return std::nullopt;
  }
  return digitsOf(numbers);
}

namespace {

// The digits of the numbers of lattice on side (its axis across the side held at that end), or
// nothing when they are not the side's count of them.
std::optional<std::uint64_t> sideDigits(NumberLattice lattice, std::size_t side,
                                        std::int64_t count) {
  const std::size_t axis = across.at(side);
  if (upper.at(side)) {
    lattice.base +=
        static_cast<GlobalNumber>((lattice.counts.at(axis) - 1) * lattice.strides.at(axis));
  }
  lattice.counts.at(axis) = 1;
  if (numbersIn(lattice) != unsignedOf(count)) {
    return std::nullopt;
  }
  return digitsOf(lattice);
}

}  // namespace

std::optional<std::uint64_t> sideNodeDigits(const MeshSource& source, std::size_t side) {
  const std::optional<StructuredLayout> layout = source.layout();
  if (!layout || source.isPiece() || side >= source.sideCount()) {
    return std::nullopt;
  }
  return sideDigits(layout->nodes, side, source.sideNodeCount(side));
}

std::optional<std::uint64_t> sideElementDigits(const MeshSource& source, std::size_t side) {
  const std::optional<StructuredLayout> layout = source.layout();
  if (!layout || source.isPiece() || side >= source.sideCount()) {
    return std::nullopt;
  }
  return sideDigits(layout->fileElements, side, source.sideFaceCount(side));
}

std::optional<std::uint64_t> sideCornerDigits(const MeshSource& source, std::size_t side) {
  const std::optional<StructuredLayout> layout = source.layout();
  if (!layout || source.isPiece() || side >= source.sideCount()) {
    return std::nullopt;
  }
  const std::size_t axis = across.at(side);
  std::array<std::uint64_t, 3> cells = cellsOf(*layout);
  std::array<bool, 3> free{true, true, axesOf(*layout) == 3};
  std::array<std::uint64_t, 3> fixed{};
  // The side's faces lie on the last node line across it, or the first.
  fixed.at(axis) = upper.at(side) ? cells.at(axis) : 0;
  free.at(axis) = false;
  cells.at(axis) = 1;
  if (cells[0] * cells[1] * cells[2] != unsignedOf(source.sideFaceCount(side))) {
    return std::nullopt;
  }
  return cornerSum(*layout, cells, free, fixed, 0);
}

}  // namespace rectmesh::io::detail
