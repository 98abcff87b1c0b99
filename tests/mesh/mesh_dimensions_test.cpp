/*
 * Pins down which mesh dimensions checkedElementCount accepts and which exception refuses the
 * rest. Three parameterized suites split the input: dimensions that yield a count, negative ones
 * that throw std::invalid_argument with a telling message, and ones too large for 32-bit node
 * numbers, which throw std::length_error. The tables sit right at the limit, so the same shape
 * appears one step apart in the accepting and the refusing suite.
 */
#include <rectmesh/mesh/element_mesh.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

namespace rectmesh::test {
namespace {

// The two ends of the 32-bit range reach the edges where careless arithmetic on a dimension, such
// as adding one to it, would overflow.
constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();

struct Counted {
  std::int32_t rows;
  std::int32_t columns;
  std::int32_t count;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type; without it a parameter would be printed as raw bytes.
void PrintTo(const Counted& counted, std::ostream* out) {
  *out << counted.rows << " x " << counted.columns;
}

class SoundDimensions : public ::testing::TestWithParam<Counted> {};

TEST_P(SoundDimensions, GiveTheElementCount) {
  // With 46339 x 46339 the largest node number is 46340 * 46340 = 2147395600, just under
  // 2147483647. With highest x 0 the node product would not fit, yet the count is 0 because there
  // are no elements.
  EXPECT_EQ(checkedElementCount(GetParam().rows, GetParam().columns), GetParam().count);
}

// The largest node number (rows + 1)(columns + 1) must fit; meshes without elements always do.
INSTANTIATE_TEST_SUITE_P(Table, SoundDimensions,
                         ::testing::Values(Counted{3, 1, 3}, Counted{2, 3, 6}, Counted{0, 0, 0},
                                           Counted{0, 7, 0}, Counted{7, 0, 0},
                                           Counted{highest, 0, 0}, Counted{0, highest, 0},
                                           Counted{1, (1 << 30) - 2, (1 << 30) - 2},
                                           Counted{(1 << 30) - 2, 1, (1 << 30) - 2},
                                           Counted{46339, 46339, 46339 * 46339}));

struct Refused {
  std::int32_t rows;
  std::int32_t columns;
  // A fragment that the exception's message must contain, not the whole message.
  std::string named;
};

void PrintTo(const Refused& refused, std::ostream* out) {
  *out << refused.rows << " x " << refused.columns;
}

class NegativeDimensions : public ::testing::TestWithParam<Refused> {};

TEST_P(NegativeDimensions, AreRefusedNamingTheDimensionAndItsValue) {
  try {
    checkedElementCount(GetParam().rows, GetParam().columns);
    // Reached when nothing was thrown. An exception of another type passes the handler below and
    // GoogleTest reports it as a failure too.
    FAIL() << "no exception";
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().named), std::string::npos) << error.what();
  }
}

// The rows are named first when both dimensions are negative, as -5 x -6 shows, and a zero in the
// other dimension does not excuse a negative one.
INSTANTIATE_TEST_SUITE_P(Table, NegativeDimensions,
                         ::testing::Values(Refused{-1, 1, "rows must not be negative, got -1"},
                                           Refused{3, -2, "columns must not be negative, got -2"},
                                           Refused{lowest, 0,
                                                   "rows must not be negative, got -2147483648"},
                                           Refused{0, lowest, "columns must not be negative"},
                                           Refused{-5, -6, "rows must not be negative, got -5"}));

using Dimensions = std::pair<std::int32_t, std::int32_t>;

class OversizedDimensions : public ::testing::TestWithParam<Dimensions> {};

TEST_P(OversizedDimensions, AreRefusedBecauseTheNodeNumbersWouldOverflow) {
  EXPECT_THROW(checkedElementCount(GetParam().first, GetParam().second), std::length_error);
}

// 1 x (2^30 - 1) needs 2 * 2^30 = 2^31 nodes, one more than the type holds; 46340 x 46340 needs
// 46341 * 46341 = 2147488281. Both are one step past entries that SoundDimensions accepts.
INSTANTIATE_TEST_SUITE_P(Table, OversizedDimensions,
                         ::testing::Values(Dimensions{1, (1 << 30) - 1},
                                           Dimensions{(1 << 30) - 1, 1}, Dimensions{46340, 46340},
                                           Dimensions{highest, 1}, Dimensions{highest, highest}));

}  // namespace
}  // namespace rectmesh::test
