/*
 * Pins HexCell at compile time as a trivially copyable 32-byte value, then checks that its eight
 * node numbers start at zero and read back as set.
 */
#include <rectmesh/elements/hex_cell.hpp>

#include <gtest/gtest.h>

#include <type_traits>

namespace rectmesh::test {
namespace {

static_assert(sizeof(HexCell) == 32 && std::is_trivially_copyable_v<HexCell>);
static_assert(!std::is_polymorphic_v<HexCell>, "no dispatch pointer");

TEST(HexCell, StartsAtZeroAndGivesBackTheNodesItWasGiven) {
  HexCell cell;
  // Nines, so a zero read back must have been written by getNodes.
  HexNodeArray out{9, 9, 9, 9, 9, 9, 9, 9};
  cell.getNodes(out);
  EXPECT_EQ(out, (HexNodeArray{0, 0, 0, 0, 0, 0, 0, 0}));
  cell.setNodes(HexNodeArray{4, 8, 15, 16, 23, 42, 108, 815});
  cell.getNodes(out);
  EXPECT_EQ(out, (HexNodeArray{4, 8, 15, 16, 23, 42, 108, 815}));
  EXPECT_EQ(cell.nodes, out);
}

}  // namespace
}  // namespace rectmesh::test
