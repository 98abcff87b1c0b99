/*
 * Checks the text that putShortest, putInteger and putFixed write for numbers. Each helper hands
 * the function a stack buffer of MaxNumberChars and builds a string from the buffer's start to the
 * returned end pointer, so no terminator is needed. Doubles are checked against a table and by
 * parsing random ones back to the same bits.
 */
#include <rectmesh/io/pipeline/number_chars.hpp>

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace {

using rectmesh::io::MaxNumberChars;

std::string shortest(double value) {
  std::array<char, MaxNumberChars> buffer{};
  char* end = rectmesh::io::putShortest(buffer.data(), value);
  return {buffer.data(), end};
}

double readBack(const std::string& text) {
  double value = 0;
  // from_chars stops at the first character that can't belong to the number, so only the end check
  // catches trailing characters.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_EQ(error, std::errc()) << text;
  EXPECT_EQ(end, text.data() + text.size()) << text;
  return value;
}

TEST(NumberChars, DoublesTakeTheirShortestExactForm) {
  constexpr double third = 1.0 / 3.0;
  const std::array<std::pair<double, std::string_view>, 9> table{{
      {0.0, "0"},
      {1.5, "1.5"},
      {-2.0, "-2"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {third, "0.3333333333333333"},
      {1e21, "1e+21"},
      {5e-324, "5e-324"},
      {-std::numeric_limits<double>::max(), "-1.7976931348623157e+308"},
  }};
  for (const auto& [value, text] : table) {
    EXPECT_EQ(shortest(value), text);
  }
}

TEST(NumberChars, EveryFiniteDoubleReadsBackExactly) {
  // A fixed seed, so that a failure can be repeated.
  std::mt19937_64 random(20261222);  // NOLINT(cert-msc32-c,cert-msc51-cpp)
  for (int k = 0; k < 100000; ++k) {
    const auto value = std::bit_cast<double>(random());
    // Random bits with all exponent bits set are an infinity or a NaN, about one in 2048.
    if (!std::isfinite(value)) {
      continue;
    }
    const std::string text = shortest(value);
    // The longest form has 24 characters, as in -1.7976931348623157e+308: sign, 17 digits, point
    // and a five-character exponent.
    ASSERT_LE(text.size(), 24U) << text;
    // Comparing bits tells -0.0 from 0.0, which == would not.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(readBack(text)), std::bit_cast<std::uint64_t>(value))
        << text;
  }
}

TEST(NumberChars, IntegersAtTheirLimits) {
  std::array<char, MaxNumberChars> buffer{};
  const auto text = [&buffer](auto value) {
    return std::string(buffer.data(), rectmesh::io::putInteger(buffer.data(), value));
  };
  EXPECT_EQ(text(std::int32_t{0}), "0");
  EXPECT_EQ(text(std::numeric_limits<std::int32_t>::min()), "-2147483648");
  EXPECT_EQ(text(std::numeric_limits<std::int64_t>::max()), "9223372036854775807");
  // This value is beyond int64_t, so a conversion to signed on the way would print -1.
  EXPECT_EQ(text(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
}

TEST(NumberChars, FixedKeepsItsDecimalsAndFallsBackBeyondItsRoom) {
  std::array<char, MaxNumberChars> buffer{};
  const auto text = [&buffer](double value, int decimals) {
    return std::string(buffer.data(), rectmesh::io::putFixed(buffer.data(), value, decimals));
  };
  EXPECT_EQ(text(12.345, 2), "12.35");
  EXPECT_EQ(text(-0.004, 2), "-0.00");
  EXPECT_EQ(text(520.0, 0), "520");
  // Two decimals would take 304 characters here, so the exponent form is expected instead.
  EXPECT_EQ(text(1e300, 2), "1e+300");
  EXPECT_EQ(text(std::numeric_limits<double>::infinity(), 2), "inf");
}

}  // namespace
