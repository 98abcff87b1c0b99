#include "output_space.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace rectmesh::grid {
namespace {

// The figures messages give sizes in: one decimal, rounded, each unit taking over where the one
// below would reach a thousand.
TEST(OutputSpace, RoundsBytesToOneDecimalOfTheLargestUnitBelowAThousand) {
  const std::vector<std::pair<std::uint64_t, std::string>> figures{
      {0, "0 bytes"},
      {999, "999 bytes"},
      {1000, "1.0 kB"},
      {1049, "1.0 kB"},
      {1050, "1.1 kB"},
      {999'949, "999.9 kB"},
      {999'950, "1.0 MB"},
      {10'100'000'000, "10.1 GB"},
      {32'412'345'678, "32.4 GB"},
      {std::numeric_limits<std::uint64_t>::max(), "18.4 EB"},
  };
  for (const auto& [bytes, text] : figures) {
    EXPECT_EQ(roundedBytes(bytes), text) << bytes;
  }
  EXPECT_EQ(sizeFigure({32'412'345'678, true}), "32.4 GB (32412345678 bytes)");
  EXPECT_EQ(sizeFigure({1629, false}), "at most 1.6 kB (1629 bytes)");
  EXPECT_EQ(sizeFigure({512, true}), "512 bytes");
}

}  // namespace
}  // namespace rectmesh::grid
