// The column rule's numbering of a run of elements at the edge of 32-bit node numbers: the run
// is numbered as element by element would, and refused where one of the mesh's nodes cannot be.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include <rectmesh/mesh/numerator.hpp>

namespace rectmesh {
namespace {

TEST(ColumnNumeratorRange, NumbersTheLastRunOfTheLargestMeshThatFits) {
  // One row: node columns of two, the largest node 2 x (columns + 1) = 2^31 - 2.
  constexpr std::int32_t columns = 1'073'741'822;
  const ColumnNumerator rule(1, columns);
  std::array<NodeArray, 2> run{};
  rule.numberElements(columns - 1, run);
  EXPECT_EQ(run[0], (NodeArray{2'147'483'641, 2'147'483'643, 2'147'483'644, 2'147'483'642}));
  EXPECT_EQ(run[1], (NodeArray{2'147'483'643, 2'147'483'645, 2'147'483'646, 2'147'483'644}));
}

// One column more and the mesh's largest node, 2^31, has no 32-bit number: the last element is
// refused as numberNodes refuses it, naming it.
TEST(ColumnNumeratorRange, RefusesTheRunOfAMeshOneColumnTooWide) {
  constexpr std::int32_t columns = 1'073'741'823;
  const ColumnNumerator rule(1, columns);
  std::array<NodeArray, 1> run{};
  try {
    rule.numberElements(columns, run);
    ADD_FAILURE() << "numbered with node " << run[0][2];
  } catch (const std::overflow_error& error) {
    EXPECT_EQ(std::string(error.what()),
              "ColumnNumerator: node number 2147483648 of element 1073741823 with 1 rows does "
              "not fit a 32-bit node number");
  }
}

}  // namespace
}  // namespace rectmesh
