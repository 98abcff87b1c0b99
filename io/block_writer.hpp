#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>

#include <rectmesh/io/number_chars.hpp>

namespace rectmesh::io {

/// Collects a file's text and bytes in a fixed buffer and hands the stream large blocks, so that
/// a number costs a std::to_chars into the buffer and no stream call.
///
/// Every failure of the stream, however it shows (a failed state or an exception), is thrown as
/// std::runtime_error naming the file's kind.
class BlockWriter {
 public:
  /// Bytes collected before a block goes to the stream.
  static constexpr std::size_t BlockSize = std::size_t{1} << 17;

  /// Writes to stream, which must outlive the writer; fileKind names the file in error messages.
  /// Throws when stream is not good to begin with.
  BlockWriter(std::ostream& stream, std::string_view fileKind);

  BlockWriter(const BlockWriter&) = delete;
  BlockWriter(BlockWriter&&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;
  BlockWriter& operator=(BlockWriter&&) = delete;
  // What is left unwritten is dropped: only finish() completes a file.
  ~BlockWriter() = default;

  void text(std::string_view piece) {
    if (piece.size() > BlockSize - used) {
      drain();
      if (piece.size() > BlockSize) {
        send(piece.data(), piece.size());
        return;
      }
    }
    std::memcpy(buffer.get() + used, piece.data(), piece.size());
    used += piece.size();
  }

  void character(char c) {
    *room(1) = c;
    ++used;
  }

  template <std::integral I>
  void integer(I value) {
    char* start = room(MaxNumberChars);
    used = static_cast<std::size_t>(putInteger(start, value) - buffer.get());
  }

  /// value in the shortest form that reads back exactly.
  void shortest(double value) {
    char* start = room(MaxNumberChars);
    used = static_cast<std::size_t>(putShortest(start, value) - buffer.get());
  }

  /// value with decimals digits after the point.
  void fixed(double value, int decimals) {
    char* start = room(MaxNumberChars);
    used = static_cast<std::size_t>(putFixed(start, value, decimals) - buffer.get());
  }

  /// value's bytes, least significant first, whatever the machine's order.
  template <typename T>
  requires std::integral<T> || std::floating_point<T>
  void littleEndian(T value) {
    storeLittleEndian(room(sizeof(T)), value);
    used += sizeof(T);
  }

  /// Stores value's bytes at out, least significant first; for records filled in place.
  template <typename T>
  requires std::integral<T> || std::floating_point<T>
  static void storeLittleEndian(char* out, T value) noexcept {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out, &value, sizeof(T));
    } else {
      using Bits = std::conditional_t<
          sizeof(T) == 8, std::uint64_t,
          std::conditional_t<sizeof(T) == 4, std::uint32_t,
                             std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint8_t>>>;
      auto bits = std::bit_cast<Bits>(value);
      for (std::size_t i = 0; i < sizeof(T); ++i) {
        out[i] = static_cast<char>(bits & 0xffU);
        bits = static_cast<Bits>(bits >> 8U);
      }
    }
  }

  /// Room for count bytes (at most BlockSize) that the caller fills and then hands to commit,
  /// so that a run of fixed-size records costs one check.
  [[nodiscard]] char* reserve(std::size_t count) { return room(count); }

  /// Takes count bytes filled at reserve's pointer.
  void commit(std::size_t count) noexcept { used += count; }

  /// Sends what is collected, flushes the stream and throws unless every byte has gone through.
  void finish();

  /// Bytes given so far, sent or not.
  [[nodiscard]] std::uint64_t bytesWritten() const noexcept { return sent + used; }

 private:
  // Makes room for count bytes (at most BlockSize) and returns where they go; the caller moves
  // used past what it writes.
  char* room(std::size_t count) {
    if (count > BlockSize - used) {
      drain();
    }
    char* start = buffer.get() + used;
    return start;
  }

  void drain();
  void send(const char* data, std::size_t count);
  [[noreturn]] void fail(std::string_view what) const;

  std::ostream& out;
  std::string kind;
  std::unique_ptr<char[]> buffer;
  std::size_t used = 0;
  std::uint64_t sent = 0;
};

}  // namespace rectmesh::io
