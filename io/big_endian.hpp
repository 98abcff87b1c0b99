#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace rectmesh::io {

/// Stores value's bytes at out, most significant first, whatever the machine's order: the order
/// of legacy VTK's binary data.
template <typename T>
requires std::integral<T> || std::floating_point<T>
void storeBigEndian(char* out, T value) noexcept {
  using Bits = std::conditional_t<
      sizeof(T) == 8, std::uint64_t,
      std::conditional_t<sizeof(T) == 4, std::uint32_t,
                         std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint8_t>>>;
  auto bits = std::bit_cast<Bits>(value);
  for (std::size_t i = sizeof(T); i-- > 0;) {
    out[i] = static_cast<char>(bits & 0xffU);
    bits = static_cast<Bits>(bits >> 8U);
  }
}

}  // namespace rectmesh::io
