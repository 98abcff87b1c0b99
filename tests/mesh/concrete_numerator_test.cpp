#include <rectmesh/mesh/concrete_numerator.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "grid_numbering.hpp"

namespace rectmesh::test {
namespace {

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

INSTANTIATE_TEST_SUITE_P(
    Table, ConcreteNumeratorWorkedValues,
    ::testing::Values(WorkedValue{1, 1, {1, 2, 4, 3}}, WorkedValue{1, 2, {3, 4, 6, 5}},
                      WorkedValue{1, 3, {5, 6, 8, 7}}, WorkedValue{2, 3, {4, 5, 8, 7}},
                      WorkedValue{3, 1, {1, 2, 6, 5}}, WorkedValue{3, 3, {3, 4, 8, 7}},
                      WorkedValue{3, 4, {5, 6, 10, 9}}, WorkedValue{3, 6, {7, 8, 12, 11}},
                      WorkedValue{5, 5, {5, 6, 12, 11}}, WorkedValue{5, 6, {7, 8, 14, 13}}));

// Sound, and in the row-major layout of a structured grid: grid point (x, y) is node
// y (columns + 1) + x + 1.
void expectSoundRowByRow(std::int32_t rows, std::int32_t columns) {
  SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns));
  std::vector<NodeNumber> points;
  ASSERT_TRUE(isSoundGridNumbering(numberGrid(ConcreteNumerator(columns), rows, columns), rows,
                                   columns, &points));
  for (std::size_t point = 0; point < points.size(); ++point) {
    ASSERT_EQ(points[point], static_cast<NodeNumber>(point + 1))
        << "grid point (" << point % static_cast<std::size_t>(columns + 1) << ", "
        << point / static_cast<std::size_t>(columns + 1) << ")";
  }
}

TEST(ConcreteNumerator, NumbersEverySmallGridSoundlyAndRowByRow) {
  for (std::int32_t rows = 1; rows <= 12; ++rows) {
    for (std::int32_t columns = 1; columns <= 12; ++columns) {
      expectSoundRowByRow(rows, columns);
    }
  }
}

TEST(ConcreteNumerator, NumbersLargeAndSlenderGridsSoundlyAndRowByRow) {
  for (const auto& [rows, columns] : std::vector<std::pair<std::int32_t, std::int32_t>>{
           {1, 5000}, {5000, 1}, {300, 400}, {2, 9999}}) {
    expectSoundRowByRow(rows, columns);
  }
}

TEST(ConcreteNumerator, ReachesTheLargestNodeNumberWithoutOverflow) {
  // 1 row of 2^30 - 2 elements: the last element's upper right node is 2 (2^30 - 1) = 2^31 - 2.
  constexpr std::int32_t columns = (1 << 30) - 2;
  EXPECT_EQ(numbered(columns, columns),
            (NodeArray{columns, columns + 1, 2 * columns + 2, 2 * columns + 1}));
}

TEST(ConcreteNumerator, RefusesToNumberRowsOfNoElements) {
  NodeArray nodes{};
  try {
    ConcreteNumerator(0).numberNodes(1, nodes);
    FAIL() << "no exception";
  } catch (const std::domain_error& error) {
    EXPECT_NE(std::string(error.what()).find("rowLength 0"), std::string::npos) << error.what();
  }
}

TEST(ConcreteNumerator, RefusesNodeNumbersBeyondTheIntegerRange) {
  constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
  NodeArray nodes{};
  EXPECT_THROW(ConcreteNumerator(highest).numberNodes(1, nodes), std::overflow_error);
  EXPECT_THROW(ConcreteNumerator(1).numberNodes(highest, nodes), std::overflow_error);
}

}  // namespace
}  // namespace rectmesh::test
