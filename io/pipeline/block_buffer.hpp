#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <utility>

#include <rectmesh/io/pipeline/byte_order.hpp>
#include <rectmesh/io/pipeline/number_chars.hpp>

namespace rectmesh::io {

/// One block of a file's bytes: text, numbers and binary values appended to a buffer that grows,
/// so that a block is handed on whole. clear() keeps the capacity: a buffer reused
/// block after block allocates only while it grows to the largest block it has held.
///
/// Not thread-safe: one thread fills a buffer at a time. A growth that cannot allocate throws
/// std::bad_alloc and leaves the buffer as it was.
class BlockBuffer {
 public:
  BlockBuffer() = default;

  /// An empty buffer with room for capacity bytes.
  explicit BlockBuffer(std::size_t capacity) { grow(capacity); }

  /// Appends piece.
  void text(std::string_view piece) {
    // An empty buffer has no storage to copy nothing into: memcpy takes no null pointer.
    if (piece.empty()) {
      return;
    }
    std::memcpy(reserve(piece.size()), piece.data(), piece.size());
    used += piece.size();
  }

  /// Appends c.
  void character(char c) {
    *reserve(1) = c;
    ++used;
  }

  /// Appends value in decimal.
  template <std::integral I>
  void integer(I value) {
    char* start = reserve(MaxNumberChars);
    used += static_cast<std::size_t>(putInteger(start, value) - start);
  }

  /// Appends value in the shortest form that reads back exactly.
  void shortest(double value) {
    char* start = reserve(MaxNumberChars);
    used += static_cast<std::size_t>(putShortest(start, value) - start);
  }

  /// Appends value with decimals digits after the point.
  void fixed(double value, int decimals) {
    char* start = reserve(MaxNumberChars);
    used += static_cast<std::size_t>(putFixed(start, value, decimals) - start);
  }

  /// Appends value's bytes, least significant first, whatever the machine's order.
  template <typename T>
  requires std::integral<T> || std::floating_point<T>
  void littleEndian(T value) {
    storeLittleEndian(reserve(sizeof(T)), value);
    used += sizeof(T);
  }

  /// Room for count more bytes at the end, which the caller fills and then hands to commit; the
  /// pointer holds until the next call that appends or reserves.
  [[nodiscard]] char* reserve(std::size_t count) {
    if (count > room - used) {
      grow(std::max({used + count, 2 * room, MinimumGrowth}));
    }
    return storage.get() + used;
  }

  /// Takes count bytes filled at reserve's pointer (at most the count reserved).
  void commit(std::size_t count) noexcept { used += count; }

  /// Empties the buffer and keeps its room.
  void clear() noexcept { used = 0; }

  /// The bytes appended since the last clear().
  [[nodiscard]] std::span<const char> bytes() const noexcept { return {storage.get(), used}; }

  /// Bytes appended since the last clear().
  [[nodiscard]] std::size_t size() const noexcept { return used; }

  /// Bytes the buffer holds without growing.
  [[nodiscard]] std::size_t capacity() const noexcept { return room; }

 private:
  // So that a buffer filled a character at a time does not start with a string of tiny moves.
  static constexpr std::size_t MinimumGrowth = 4096;

  void grow(std::size_t capacity) {
    auto larger = std::make_unique_for_overwrite<char[]>(capacity);
    if (used > 0) {
      std::memcpy(larger.get(), storage.get(), used);
    }
    storage = std::move(larger);
    room = capacity;
  }

  std::unique_ptr<char[]> storage;
  std::size_t used = 0;
  std::size_t room = 0;
};

}  // namespace rectmesh::io
