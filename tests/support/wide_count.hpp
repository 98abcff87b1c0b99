#pragma once

#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>

namespace rectmesh::test {

/// An unsigned integer of 128 bits, for figures beyond 64 bits worked out by the tests.
__extension__ using WideCount = unsigned __int128;

/// The decimal digits of value, in two halves of up to 19 digits each below 10^38 (enough for
/// any product of two 64-bit counts).
inline std::string decimal(WideCount value) {
  constexpr std::uint64_t half = 10'000'000'000'000'000'000U;
  const auto high = static_cast<std::uint64_t>(value / half / half);
  const auto middle = static_cast<std::uint64_t>(value / half % half);
  const auto low = static_cast<std::uint64_t>(value % half);
  std::ostringstream text;
  if (high != 0) {
    text << high << std::setw(19) << std::setfill('0') << middle << std::setw(19) << low;
  } else if (middle != 0) {
    text << middle << std::setw(19) << std::setfill('0') << low;
  } else {
    text << low;
  }
  return text.str();
}

}  // namespace rectmesh::test
