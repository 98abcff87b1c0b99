/*
 * Checks the row rule against worked node numbers, then against inputs it must refuse, and last
 * for runs of elements that end at or just past the largest 32-bit node. Single elements go
 * through numberNodes, whose results in turn serve as the reference for numberElements. Input
 * outside the rule's domain must give std::domain_error, while valid input whose nodes grow too
 * large must give std::overflow_error; in both cases the output array has to stay as it was.
 */
#include <rectmesh/mesh/numerator.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace rectmesh::test {
namespace {

constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();

// Builds a fresh rule for a single element and returns its nodes. A refusal passes through as an
// exception, so callers use it only for elements that fit.
NodeArray numbered(std::int32_t rowLength, std::int32_t elementNumber) {
  NodeArray nodes{};
  ConcreteNumerator(rowLength).numberNodes(elementNumber, nodes);
  return nodes;
}

struct WorkedValue {
  std::int32_t rowLength;
  std::int32_t elementNumber;
  NodeArray nodes;
};

void PrintTo(const WorkedValue& value, std::ostream* out) {
  *out << "rowLength " << value.rowLength << ", element " << value.elementNumber;
}

class ConcreteNumeratorWorkedValues : public ::testing::TestWithParam<WorkedValue> {};

TEST_P(ConcreteNumeratorWorkedValues, GivesTheNodesOfTheElement) {
  EXPECT_EQ(numbered(GetParam().rowLength, GetParam().elementNumber), GetParam().nodes);
}

// The last rows reach the 32-bit limit: 1 row of 2^30 - 2 elements ends at node 2^31 - 2, and
// rowLength 3, element 1610612732 has its upper right node at exactly 2^31 - 1.
constexpr std::int32_t longestRow = (1 << 30) - 2;

// A row of L elements has L + 1 nodes, so element e starts at node e + (e - 1) / L, rounded down,
// and its upper left node is L + 1 further on. For L = 3, element 3 starts at 3 but element 4 at 4
// + 1 = 5, with 9 above it: these two entries pin the step to the next row.
INSTANTIATE_TEST_SUITE_P(
    Table, ConcreteNumeratorWorkedValues,
    ::testing::Values(WorkedValue{1, 1, {1, 2, 4, 3}}, WorkedValue{1, 2, {3, 4, 6, 5}},
                      WorkedValue{1, 3, {5, 6, 8, 7}}, WorkedValue{2, 3, {4, 5, 8, 7}},
                      WorkedValue{3, 1, {1, 2, 6, 5}}, WorkedValue{3, 3, {3, 4, 8, 7}},
                      WorkedValue{3, 4, {5, 6, 10, 9}}, WorkedValue{3, 6, {7, 8, 12, 11}},
                      WorkedValue{5, 5, {5, 6, 12, 11}}, WorkedValue{5, 6, {7, 8, 14, 13}},
                      WorkedValue{
                          longestRow,
                          longestRow,
                          {longestRow, longestRow + 1, 2 * longestRow + 2, 2 * longestRow + 1}},
                      WorkedValue{3, 1610612732, {2147483642, 2147483643, highest, 2147483646}}));

// Serves both refusal suites below. The expected exception type is not a field here, since it is
// fixed by the suite that the entry is listed in.
struct Refusal {
  std::int32_t rowLength;
  std::int32_t elementNumber;
  std::string named;  // part of the message
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
  *out << "rowLength " << refusal.rowLength << ", element " << refusal.elementNumber;
}

class ConcreteNumeratorDomain : public ::testing::TestWithParam<Refusal> {};

TEST_P(ConcreteNumeratorDomain, RefusesWhatItCannotNumberNamingTheValue) {
  // Zero works as the marker for untouched output because node numbers start at 1.
  NodeArray nodes{};
  try {
    // Only the expected type is caught below, so any other exception escapes and fails the test.
    ConcreteNumerator(GetParam().rowLength).numberNodes(GetParam().elementNumber, nodes);
    FAIL() << "no exception";
  } catch (const std::domain_error& error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().named), std::string::npos) << error.what();
  }
  EXPECT_EQ(nodes, (NodeArray{0, 0, 0, 0})) << "nothing is written";
}

// The lowest integer matters as an element number because subtracting 1 from it, as finding the
// row does, would overflow; it has to be refused before that arithmetic.
INSTANTIATE_TEST_SUITE_P(Table, ConcreteNumeratorDomain,
                         ::testing::Values(Refusal{0, 1, "rowLength 0"},
                                           Refusal{-1, 1, "rowLength -1"},
                                           Refusal{lowest, 1, "rowLength -2147483648"},
                                           Refusal{3, 0, "element number 0"},
                                           Refusal{3, -1, "element number -1"},
                                           Refusal{1, lowest, "element number -2147483648"}));

class ConcreteNumeratorOverflow : public ::testing::TestWithParam<Refusal> {};

TEST_P(ConcreteNumeratorOverflow, RefusesNodeNumbersBeyondTheIntegerRange) {
  NodeArray nodes{};
  try {
    ConcreteNumerator(GetParam().rowLength).numberNodes(GetParam().elementNumber, nodes);
    FAIL() << "no exception";
  } catch (const std::overflow_error& error) {
    EXPECT_NE(std::string(error.what()).find(GetParam().named), std::string::npos) << error.what();
  }
  EXPECT_EQ(nodes, (NodeArray{0, 0, 0, 0})) << "nothing is written";
}

// The first row is one node beyond the limit: rowLength 1, element 2^30 - 1 would reach 2^31.
INSTANTIATE_TEST_SUITE_P(Table, ConcreteNumeratorOverflow,
                         ::testing::Values(Refusal{1, (1 << 30) - 1,
                                                   "node number 2147483648 of element 1073741823"},
                                           Refusal{highest, 1, "with rowLength 2147483647"},
                                           Refusal{1, highest, "of element 2147483647"}));

// A run of count elements starting at element number first; refused says whether numberElements
// must throw std::overflow_error for it.
struct Range {
  std::int32_t rowLength;
  std::int32_t first;
  std::int32_t count;
  bool refused;
};

void PrintTo(const Range& range, std::ostream* out) {
  *out << "rowLength " << range.rowLength << ", " << range.count << " from " << range.first;
}

class ConcreteNumeratorRangeAtTheLimit : public ::testing::TestWithParam<Range> {};

// A range is numbered at once only when all of it fits; one node too far must still be refused.
TEST_P(ConcreteNumeratorRangeAtTheLimit, NumbersAsOneByOneOrRefuses) {
  const Range& range = GetParam();
  std::vector<NodeArray> nodes(static_cast<std::size_t>(range.count));
  bool refused = false;
  try {
    // The length of the vector tells the rule how many elements to number.
    ConcreteNumerator(range.rowLength).numberElements(range.first, nodes);
  } catch (const std::overflow_error&) {
    refused = true;
  }
  // A wrong outcome ends the test here, because the comparison below makes sense only for a run
  // that was numbered.
  ASSERT_EQ(refused, range.refused);
  // After a refusal nothing is compared: numbered would itself throw for the element that does not
  // fit.
  for (std::int32_t offset = 0; !refused && offset < range.count; ++offset) {
    EXPECT_EQ(nodes[static_cast<std::size_t>(offset)],
              numbered(range.rowLength, range.first + offset))
        << "element " << range.first + offset;
  }
}

// With rowLength 1, element e has its upper right node at 2e + 2, so 2^30 - 2 is the last element
// that fits. The first run ends on it, the second goes one beyond, and the third starts beyond.
// With rowLength 3 the last one is 1610612732.
INSTANTIATE_TEST_SUITE_P(Table, ConcreteNumeratorRangeAtTheLimit,
                         ::testing::Values(Range{1, (1 << 30) - 3, 2, false},
                                           Range{1, (1 << 30) - 2, 2, true},
                                           Range{1, (1 << 30) - 1, 1, true},
                                           Range{3, 1610612731, 2, false},
                                           Range{3, 1610612732, 2, true}));

}  // namespace
}  // namespace rectmesh::test
