/*
 * Checks at compile time that QuadCell meets the mesh's element concepts and stays a trivially
 * copyable 16-byte value, then that its four node numbers start at zero and read back as set.
 */
#include <rectmesh/elements/quad_cell.hpp>

#include <gtest/gtest.h>

#include <type_traits>

#include <rectmesh/mesh/element_mesh.hpp>

namespace rectmesh::test {
namespace {

static_assert(MeshElement<QuadCell>);
static_assert(ReadableElement<QuadCell>);
static_assert(sizeof(QuadCell) == 16 && std::is_trivially_copyable_v<QuadCell>);
static_assert(!std::is_polymorphic_v<QuadCell>, "no dispatch pointer");

TEST(QuadCell, StartsAtZeroAndGivesBackTheNodesItWasGiven) {
  QuadCell cell;
  // Nines, so an entry getNodes left alone would show.
  NodeArray out{9, 9, 9, 9};
  cell.getNodes(out);
  EXPECT_EQ(out, (NodeArray{0, 0, 0, 0}));
  cell.setNodes(NodeArray{4, 8, 15, 16});
  cell.getNodes(out);
  EXPECT_EQ(out, (NodeArray{4, 8, 15, 16}));
  EXPECT_EQ(cell.nodes, (NodeArray{4, 8, 15, 16}));
}

}  // namespace
}  // namespace rectmesh::test
