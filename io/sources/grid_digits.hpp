#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/io/pipeline/number_chars.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

namespace rectmesh::io {

/// The shortest-form digits (as putShortest gives them) of one node line's coordinate, held in a
/// slot of MaxNumberChars bytes so that it is copied with one fixed-size move.
class LineDigits {
 public:
  LineDigits(const char* slot, std::size_t size) noexcept : start(slot), length(size) {}

  /// The digits.
  [[nodiscard]] std::string_view text() const noexcept { return {start, length}; }

  /// Copies the digits to out, which must have MaxNumberChars bytes of room (more than the
  /// digits are copied, to be overwritten), and returns the end of the digits.
  char* put(char* out) const noexcept {
    std::memcpy(out, start, MaxNumberChars);
    return out + length;
  }

 private:
  const char* start;
  std::size_t length;
};

/// The digits of the lines that a block of a grid's or a box's nodes lies on, each formatted
/// once: a grid of C × R elements has only C + 1 distinct x and R + 1 distinct y (a box also
/// L + 1 distinct z), so a text writer copies a node's coordinates instead of formatting a double
/// a coordinate. The text is the same, byte for byte, as putShortest of each node's position
/// (StructuredMesh::nodePositions).
///
/// Made a block at a time: along each axis, from the fastest of the numbering (the rule's x or
/// y, the axis order's first) to the slowest, it formats each line the block meets once, at most
/// as many as the block spans runs of that axis (and never more than the axis has), in memory of
/// the same order as the block (MaxNumberChars a line) whatever the mesh's size.
class GridDigits {
 public:
  /// The lines of nodes first .. first + count - 1 (numbers from 1, within mesh.nodeCount()).
  template <std::size_t D>
  GridDigits(const StructuredMesh<D>& mesh, GlobalNumber first, std::uint64_t count);

  /// Calls put(x, y, z) with the LineDigits of each node of the block in order; z is "0" in the
  /// plane.
  template <typename Put>
  void forEachNode(Put&& put) const {
    // A line of an axis wraps after a whole run of it, and moves the next slower axis on.
    // slot[level] is the slot of that level's line, levels fastest first; the plane's z is a
    // level of one line, the slowest, that never moves within the plane's nodes.
    std::array<std::size_t, 3> slot{levels[0].firstSlot, levels[1].firstSlot, levels[2].firstSlot};
    const std::array<std::size_t, 3> of = levelOf;
    std::size_t line0 = levels[0].firstLine;
    std::size_t line1 = levels[1].firstLine;
    const std::size_t period0 = levels[0].period;
    const std::size_t period1 = levels[1].period;
    const std::size_t start1 = levels[1].firstSlot;
    const std::size_t end1 = start1 + period1;
    for (std::uint64_t k = 0; k < nodes; ++k) {
      put(digits(slot.at(of[0])), digits(slot.at(of[1])), digits(slot.at(of[2])));
      if (++slot[0] == period0) {
        slot[0] = 0;
      }
      if (++line0 == period0) {
        line0 = 0;
        if (++slot[1] == end1) {
          slot[1] = start1;
        }
        if (++line1 == period1) {
          line1 = 0;
          ++slot[2];
        }
      }
    }
  }

 private:
  // One axis of the numbering: its nodes along it (a run of it), the line the block starts on,
  // and where its slots start in the storage.
  struct Level {
    std::size_t axis = 0;
    std::size_t period = 1;
    std::size_t firstLine = 0;
    std::size_t firstSlot = 0;
  };

  // Formats the lines the block meets of each axis, lines[k] the axis of level k (fastest
  // first, null for the plane's z, whose one line is 0), axes[k] which axis that is (0 x, 1 y,
  // 2 z).
  void layOut(const std::array<const AxisLines*, 3>& lines, const std::array<std::size_t, 3>& axes,
              GlobalNumber first);

  [[nodiscard]] LineDigits digits(std::size_t slot) const noexcept {
    return {storage.data() + slot * MaxNumberChars, sizes[slot]};
  }

  void format(std::size_t slot, double value) noexcept;

  std::uint64_t nodes = 0;
  std::array<Level, 3> levels{};
  // The level of x, y and z.
  std::array<std::size_t, 3> levelOf{};
  std::vector<char> storage;
  std::vector<std::uint8_t> sizes;
};

}  // namespace rectmesh::io
