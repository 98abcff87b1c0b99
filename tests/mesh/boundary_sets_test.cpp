/*
 * Checks the nodes and edges collected along the four sides of a quad mesh. Each side is walked
 * counter-clockwise around the domain, so the last node of one side is the first of the next.
 * Expected nodes are written out by hand for small meshes under the row and column rules, and the
 * expected edges are derived from them. Other cases cover a mesh without elements, a numbering
 * rule or grid that does not fit, and agreement between the two ways of calling boundarySets.
 */
#include <rectmesh/mesh/boundary_sets.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/mesh/detail/node_grid.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/numerator.hpp>

namespace rectmesh::test {
namespace {

// Takes ownership of the rule and generates the mesh before reading its sides. The mesh is gone on
// return, so the sets must hold their own nodes and edges.
BoundarySets setsOf(std::int32_t rows, std::int32_t columns, std::unique_ptr<Numerator> rule) {
  ElementMesh<QuadCell> mesh(rows, columns, std::move(rule));
  mesh.generate();
  return boundarySets(mesh);
}

// Edges between consecutive nodes, in the same direction.
std::vector<Edge> edgesAlong(const std::vector<NodeNumber>& nodes) {
  std::vector<Edge> edges;
  // Starting at 1 gives no edges for an empty or one-node list; 4, 8, 12 gives 4-8 and 8-12.
  for (std::size_t k = 1; k < nodes.size(); ++k) {
    edges.push_back({nodes[k - 1], nodes[k]});
  }
  return edges;
}

// The outer list is indexed by the value of Side, so it must run bottom, right, top, left.
void expectSides(const BoundarySets& sets, const std::vector<std::vector<NodeNumber>>& nodes) {
  for (const Side side : sidesOf(2)) {
    const auto& expected = nodes.at(static_cast<std::size_t>(side));
    EXPECT_EQ(sets[side].nodes, expected) << sideName(side);
    EXPECT_EQ(sets[side].edges, edgesAlong(expected)) << sideName(side);
  }
}

TEST(BoundarySets, OneCellHasOneEdgePerSideAndEachCornerOnTwoSides) {
  const BoundarySets sets = setsOf(1, 1, std::make_unique<ConcreteNumerator>(1));
  expectSides(sets, {{1, 2}, {2, 4}, {4, 3}, {3, 1}});
  // Spelled out because direction counts: the top runs right to left, so its edge is 4-3 and not
  // 3-4.
  EXPECT_EQ(sets[Side::Top].edges, (std::vector<Edge>{{4, 3}}));
}

// Numbers grow by 1 along a row and by 4, the nodes per row, from row to row, hence 4, 8, 12 up
// the right side.
TEST(BoundarySets, RunCounterClockwiseUnderTheRowRule) {
  // 9 10 11 12
  // 5  6  7  8
  // 1  2  3  4
  expectSides(setsOf(2, 3, std::make_unique<ConcreteNumerator>(3)),
              {{1, 2, 3, 4}, {4, 8, 12}, {12, 11, 10, 9}, {9, 5, 1}});
}

// Same mesh, but numbers grow by 1 up a column and by 3 between columns, so the bottom reads 1, 4,
// 7, 10.
TEST(BoundarySets, RunCounterClockwiseUnderTheColumnRule) {
  // 3 6 9 12
  // 2 5 8 11
  // 1 4 7 10
  expectSides(setsOf(2, 3, std::make_unique<ColumnNumerator>(2, 3)),
              {{1, 4, 7, 10}, {10, 11, 12}, {12, 9, 6, 3}, {3, 2, 1}});
}

TEST(BoundarySets, SlenderMeshesKeepEverySide) {
  // One cell wide: bottom and top have a single edge each, while every node lies on the left or
  // right side.
  expectSides(setsOf(3, 1, std::make_unique<ConcreteNumerator>(1)),
              {{1, 2}, {2, 4, 6, 8}, {8, 7}, {7, 5, 3, 1}});
  expectSides(setsOf(1, 3, std::make_unique<ColumnNumerator>(1, 3)),
              {{1, 3, 5, 7}, {7, 8}, {8, 6, 4, 2}, {2, 1}});
}

TEST(BoundarySets, AMeshWithoutElementsHasEmptySides) {
  // With 0 rows the sides can be read without calling generate.
  const BoundarySets sets = boundarySets(ElementMesh<QuadCell>(0, 3));
  for (const Side side : sidesOf(2)) {
    EXPECT_TRUE(sets[side].nodes.empty()) << sideName(side);
    EXPECT_TRUE(sets[side].edges.empty()) << sideName(side);
  }
}

TEST(BoundarySets, RefuseARuleThatDoesNotFitTheMesh) {
  // The rule counts 5 columns where the mesh has 2. The helper both generates and collects, so the
  // exception may come from either step.
  EXPECT_THROW(static_cast<void>(setsOf(3, 2, std::make_unique<ConcreteNumerator>(5))),
               std::invalid_argument);
}

TEST(BoundarySets, SidesAreNamedInOrder) {
  std::vector<std::string_view> names;
  names.reserve(sidesOf(2).size());
  for (const Side side : sidesOf(2)) {
    names.push_back(sideName(side));
  }
  EXPECT_EQ(names, (std::vector<std::string_view>{"bottom", "right", "top", "left"}));
}

TEST(BoundarySets, FromTheGridAtHandAreThoseFromTheMesh) {
  ElementMesh<QuadCell> mesh(2, 3, std::make_unique<ColumnNumerator>(2, 3));
  mesh.generate();
  const BoundarySets fromMesh = boundarySets(mesh);
  const BoundarySets fromGrid = boundarySets(mesh, gridPointNumbers(mesh));
  for (const Side side : sidesOf(2)) {
    EXPECT_EQ(fromGrid[side].nodes, fromMesh[side].nodes) << sideName(side);
    EXPECT_EQ(fromGrid[side].edges, fromMesh[side].edges) << sideName(side);
  }
}

TEST(BoundarySets, RefuseAGridOfAnotherSize) {
  ElementMesh<QuadCell> mesh(2, 3);
  mesh.generate();
  // A 2 by 3 mesh has 3 x 4 = 12 grid points, so 13 entries are one too many.
  const std::vector<NodeNumber> grid(13, 1);
  EXPECT_THROW(static_cast<void>(boundarySets(mesh, grid)), std::invalid_argument);
}

}  // namespace
}  // namespace rectmesh::test
