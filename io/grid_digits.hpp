#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include <rectmesh/io/number_chars.hpp>
#include <rectmesh/mesh/global_number.hpp>
#include <rectmesh/mesh/structured_grid.hpp>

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

/// The digits of the x and y lines that a block of a grid's nodes lies on, each formatted once:
/// a grid of C × R elements has only C + 1 distinct x and R + 1 distinct y, so a text writer
/// copies a node's coordinates instead of formatting two doubles a node. The text is the same,
/// byte for byte, as putShortest of each node's position (StructuredGrid::nodePositions).
///
/// Made a block at a time: it formats each line the block meets once, at most the block's
/// length along the fast axis (the rule's: x under Rows, y under Columns) plus one line a run
/// of it the block spans, in memory of the same order (MaxNumberChars a line) whatever the
/// grid's size.
class GridDigits {
 public:
  /// The lines of nodes first .. first + count - 1 (numbers from 1, within grid.nodeCount()).
  GridDigits(const StructuredGrid& grid, GlobalNumber first, std::uint64_t count);

  /// Calls put(x, y) with the LineDigits of each node of the block in order.
  template <typename Put>
  void forEachNode(Put&& put) const {
    // Slot k of the fast axis holds the line the block's node k meets (its first run may start
    // midway), so slot and line wrap together after a whole run; the slow line moves on when
    // the line wraps.
    std::size_t slot = 0;
    std::size_t line = firstFast;
    std::size_t slow = fastSlots;
    for (std::uint64_t k = 0; k < nodes; ++k) {
      const LineDigits along = digits(slot);
      const LineDigits across = digits(slow);
      if (alongX) {
        put(along, across);
      } else {
        put(across, along);
      }
      if (++slot == period) {
        slot = 0;
      }
      if (++line == period) {
        line = 0;
        ++slow;
      }
    }
  }

 private:
  [[nodiscard]] LineDigits digits(std::size_t slot) const noexcept {
    return {storage.data() + slot * MaxNumberChars, sizes[slot]};
  }

  void format(std::size_t slot, double value) noexcept;

  std::uint64_t nodes = 0;
  bool alongX = true;
  // Nodes in a run along the fast axis, where the block starts in its run, and the slots of the
  // fast lines (those of the slow lines follow them).
  std::size_t period = 1;
  std::size_t firstFast = 0;
  std::size_t fastSlots = 0;
  std::vector<char> storage;
  std::vector<std::uint8_t> sizes;
};

}  // namespace rectmesh::io
