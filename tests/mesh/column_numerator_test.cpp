/*
 * Compares the column rule's numberNodes with node numbers written out in full, for small grids
 * and for the widest one-row mesh that fits, then runs a table of inputs it must refuse. For
 * those, the exception type, part of its message and the untouched output array are all checked.
 */
#include <rectmesh/mesh/numerator.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "grid_numbering.hpp"

namespace rectmesh::test {
namespace {

TEST(ColumnNumerator, NumbersUpEachNodeColumnThenToTheRight) {
  // With 2 rows a node column holds 3 nodes, so an element's right side is its left side plus 3:
  // element 1 has 1 and 2 on the left, 4 and 5 on the right. Element 4 starts the second row, one
  // node higher, at 2.
  EXPECT_EQ(
      numberGrid(ColumnNumerator(2, 3), 2, 3),
      (std::vector<NodeArray>{
          {1, 4, 5, 2}, {4, 7, 8, 5}, {7, 10, 11, 8}, {2, 5, 6, 3}, {5, 8, 9, 6}, {8, 11, 12, 9}}));
  EXPECT_EQ(numberGrid(ColumnNumerator(1, 1), 1, 1), (std::vector<NodeArray>{{1, 3, 4, 2}}));
}

TEST(ColumnNumerator, NumbersTheLastElementOfTheLargestMeshThatFits) {
  // One row: node columns of two, so node numbers reach 2 × (columns + 1).
  constexpr std::int32_t columns = 1'073'741'822;
  NodeArray nodes{};
  ColumnNumerator(1, columns).numberNodes(columns, nodes);
  EXPECT_EQ(nodes, (NodeArray{2'147'483'643, 2'147'483'645, 2'147'483'646, 2'147'483'644}));
}

struct Refusal {
  const char* name;
  std::int32_t rows;
  std::int32_t columns;
  std::int32_t element;
  bool overflow;  ///< std::overflow_error rather than std::domain_error
  const char* message;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class ColumnNumeratorRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(ColumnNumeratorRefusal, NamesTheValue) {
  const Refusal& refusal = GetParam();
  // The 7s are a marker: a refusal that came after some nodes were written would show in the last
  // check.
  NodeArray nodes{7, 7, 7, 7};
  try {
    // Constructor and call both stand inside the try, so the refusal may come from either.
    ColumnNumerator(refusal.rows, refusal.columns).numberNodes(refusal.element, nodes);
    FAIL() << "no exception";
  } catch (const std::overflow_error& error) {
    EXPECT_TRUE(refusal.overflow) << error.what();
    EXPECT_NE(std::string(error.what()).find(refusal.message), std::string::npos) << error.what();
  } catch (const std::domain_error& error) {
    EXPECT_FALSE(refusal.overflow) << error.what();
    EXPECT_NE(std::string(error.what()).find(refusal.message), std::string::npos) << error.what();
  }
  EXPECT_EQ(nodes, (NodeArray{7, 7, 7, 7})) << "nothing is written";
}

// 65,536 x 65,536 is 2^32, which would wrap to 0 in 32 bits, so that message needs a wider count.
// In the last case the element lies within its mesh; only its upper right node, 2 x 1073741823 + 2
// = 2^31, is too large.
INSTANTIATE_TEST_SUITE_P(
    Table, ColumnNumeratorRefusal,
    ::testing::Values(
        Refusal{"NoRows", 0, 3, 1, false, "rows must be at least 1, got 0"},
        Refusal{"NegativeColumns", 2, -4, 1, false, "columns must be at least 1, got -4"},
        Refusal{"ElementZero", 2, 3, 0, false, "element number 0 is outside 1 .. 6"},
        Refusal{"ElementPastTheEnd", 2, 3, 7, false, "element number 7 is outside 1 .. 6"},
        Refusal{"ElementCountBeyond32Bits", 65'536, 65'536, -1, false,
                "element number -1 is outside 1 .. 4294967296"},
        Refusal{"NodeBeyond32Bits", 1, 1'073'741'824, 1'073'741'823, true,
                "node number 2147483648 of element 1073741823"}),
    [](const ::testing::TestParamInfo<Refusal>& refusal) {
      return std::string(refusal.param.name);
    });

}  // namespace
}  // namespace rectmesh::test
