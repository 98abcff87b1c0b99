#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace rectmesh::io {

namespace detail {
// The unsigned integer as wide as T, whose bits a value is stored by.
template <typename T>
using SameWidthBits = std::conditional_t<
    sizeof(T) == 8, std::uint64_t,
    std::conditional_t<sizeof(T) == 4, std::uint32_t,
                       std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint8_t>>>;
}  // namespace detail

/// Turns count values of T at bytes, stored in the machine's order (a memcpy of them), into
/// big-endian ones in place: a block's values stored as they are, then one pass over the block.
/// The pass is a loop of byte swaps alone, which the compiler vectorizes where the target has a
/// byte shuffle (SSSE3, NEON: several values an instruction) and makes one bswap a value where it
/// has not; storing each value a byte at a time as it is made took twice as long.
template <typename T>
requires std::integral<T> || std::floating_point<T>
void bigEndianInPlace(char* bytes, std::size_t count) noexcept {
  if constexpr (std::endian::native == std::endian::little && sizeof(T) > 1) {
    using Bits = detail::SameWidthBits<T>;
    for (std::size_t k = 0; k < count; ++k) {
      Bits bits = 0;
      std::memcpy(&bits, bytes + k * sizeof(T), sizeof(T));
      if constexpr (sizeof(T) == 8) {
        bits = __builtin_bswap64(bits);
      } else if constexpr (sizeof(T) == 4) {
        bits = __builtin_bswap32(bits);
      } else {
        bits = __builtin_bswap16(bits);
      }
      std::memcpy(bytes + k * sizeof(T), &bits, sizeof(T));
    }
  }
}

/// Stores value's bytes at out, least significant first, whatever the machine's order: the order
/// of VTU's raw appended data and of binary Gmsh files.
template <typename T>
requires std::integral<T> || std::floating_point<T>
void storeLittleEndian(char* out, T value) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &value, sizeof(T));
  } else {
    auto bits = std::bit_cast<detail::SameWidthBits<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      out[i] = static_cast<char>(bits & 0xffU);
      bits = static_cast<detail::SameWidthBits<T>>(bits >> 8U);
    }
  }
}

}  // namespace rectmesh::io
