#pragma once

#include <charconv>
#include <concepts>
#include <cstddef>
#include <system_error>

namespace rectmesh::io {

/// Room that any number formatted below needs: the longest shortest double takes 24 characters.
inline constexpr std::size_t MaxNumberChars = 32;

/// Writes value in decimal at out, which has MaxNumberChars of room, and returns the end.
template <std::integral I>
[[nodiscard]] char* putInteger(char* out, I value) noexcept {
  return std::to_chars(out, out + MaxNumberChars, value).ptr;
}

/// Writes value in the shortest form that reads back to the same double (as std::to_chars gives
/// it) at out, which has MaxNumberChars of room, and returns the end.
[[nodiscard]] inline char* putShortest(char* out, double value) noexcept {
  return std::to_chars(out, out + MaxNumberChars, value).ptr;
}

/// Writes value with decimals digits after the point at out, which has MaxNumberChars of room, and
/// returns the end; for drawing coordinates, whose last digits nobody sees. Values beyond
/// 10^20 in magnitude take the shortest form instead, to stay within the room.
[[nodiscard]] inline char* putFixed(char* out, double value, int decimals) noexcept {
  constexpr double largestFixed = 1e20;
  if (!(value < largestFixed && value > -largestFixed)) {
    return putShortest(out, value);
  }
  return std::to_chars(out, out + MaxNumberChars, value, std::chars_format::fixed, decimals).ptr;
}

}  // namespace rectmesh::io
