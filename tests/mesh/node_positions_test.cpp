/*
 * Checks nodePositions, which gives the coordinates of the nodes in node number order, node 1
 * first. A numbering rule decides which grid point a node stands at, and the geometry's column and
 * row lines give that point its x and y. The tests cover both built-in rules, the corner order
 * around a cell, the overload that takes grid point numbers already computed, and the refusal of
 * geometries, rules and number lists that do not match the mesh.
 */
#include <rectmesh/mesh/node_positions.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/mesh/detail/node_grid.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/numerator.hpp>

namespace rectmesh::test {
namespace {

// Node lines that tell every node column and row apart.
const GridGeometry twoByThree =
    GridGeometry::explicitLines(2, 3, {0.0, 1.0, 3.0, 7.0}, {-1.0, 0.5, 2.0});

using Position = std::pair<double, double>;

// The mesh shape is fixed at 2 x 3 to match twoByThree, so a rule passed in must be built for that
// shape.
std::vector<Position> positionsOf(std::unique_ptr<Numerator> rule) {
  ElementMesh<QuadCell> mesh(2, 3, std::move(rule));
  mesh.generate();
  std::vector<Position> positions;
  for (const Point& point : nodePositions(mesh, twoByThree)) {
    // Copied into pairs because std::pair brings the equality and the printing that EXPECT_EQ
    // needs for whole vectors.
    positions.emplace_back(point.x, point.y);
  }
  return positions;
}

// Node numbers run along a row, so x changes from one entry to the next and y steps up after four.
TEST(NodePositions, FollowTheRowRule) {
  EXPECT_EQ(positionsOf(std::make_unique<ConcreteNumerator>(3)),
            (std::vector<Position>{{0.0, -1.0},
                                   {1.0, -1.0},
                                   {3.0, -1.0},
                                   {7.0, -1.0},
                                   {0.0, 0.5},
                                   {1.0, 0.5},
                                   {3.0, 0.5},
                                   {7.0, 0.5},
                                   {0.0, 2.0},
                                   {1.0, 2.0},
                                   {3.0, 2.0},
                                   {7.0, 2.0}}));
}

// The same twelve points as under the row rule, but y changes first and x moves on after three
// nodes.
TEST(NodePositions, FollowTheColumnRule) {
  EXPECT_EQ(positionsOf(std::make_unique<ColumnNumerator>(2, 3)),
            (std::vector<Position>{{0.0, -1.0},
                                   {0.0, 0.5},
                                   {0.0, 2.0},
                                   {1.0, -1.0},
                                   {1.0, 0.5},
                                   {1.0, 2.0},
                                   {3.0, -1.0},
                                   {3.0, 0.5},
                                   {3.0, 2.0},
                                   {7.0, -1.0},
                                   {7.0, 0.5},
                                   {7.0, 2.0}}));
}

TEST(NodePositions, PutEachElementsCornersCounterClockwiseAroundItsCell) {
  ElementMesh<QuadCell> mesh(4, 5, std::make_unique<ColumnNumerator>(4, 5));
  mesh.generate();
  // Neither grade is 1, so spacing is uneven in both directions and a swapped or shifted line
  // would show up as a different coordinate.
  const GridGeometry geometry = GridGeometry::graded(4, 5, Box{-2.0, 1.0, 3.0, 4.0}, 1.3, 0.7);
  const std::vector<Point> positions = nodePositions(mesh, geometry);
  // 5 node rows times 6 node columns.
  ASSERT_EQ(positions.size(), 30U);
  for (std::int32_t index = 0; index < mesh.elementCount(); ++index) {
    const NodeArray& nodes = mesh.at(index).nodes;
    const auto at = [&](std::size_t corner) {
      // Node numbers start at one and vector positions at zero. Both lookups use at(), so a bad
      // number throws instead of reading past the end.
      return positions.at(static_cast<std::size_t>(nodes.at(corner)) - 1);
    };
    // Elements are ordered row by row even though this mesh numbers its nodes by columns: index 7
    // is column 2 of row 1.
    const auto column = static_cast<std::size_t>(index % 5);
    const auto row = static_cast<std::size_t>(index / 5);
    // EXPECT_EQ compares doubles exactly, so a corner must carry the very value of its grid line.
    // Corners 0 and 2, lower left and upper right, are tied to the lines; corners 1 and 3 are then
    // tied to those two.
    EXPECT_EQ(at(0).x, geometry.xs()[column]) << index;
    EXPECT_EQ(at(0).y, geometry.ys()[row]) << index;
    EXPECT_EQ(at(2).x, geometry.xs()[column + 1]) << index;
    EXPECT_EQ(at(2).y, geometry.ys()[row + 1]) << index;
    EXPECT_EQ(at(1).x, at(2).x) << index;
    EXPECT_EQ(at(1).y, at(0).y) << index;
    EXPECT_EQ(at(3).x, at(0).x) << index;
    EXPECT_EQ(at(3).y, at(2).y) << index;
  }
}

TEST(NodePositions, RefuseAGeometryOfAnotherShape) {
  ElementMesh<QuadCell> mesh(2, 3);
  mesh.generate();
  // The 3 x 2 geometry has 12 grid points just like the 2 x 3 mesh, so comparing totals would not
  // be enough; the rows and columns themselves have to match.
  for (const GridGeometry& other :
       {GridGeometry::uniform(3, 2, Box{}), GridGeometry::uniform(2, 4, Box{})}) {
    try {
      static_cast<void>(nodePositions(mesh, other));
      // Not FAIL, which would return and leave the second geometry untried.
      ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find("does not fit a mesh of 2 rows and 3 columns"),
                std::string::npos)
          << error.what();
    }
  }
}

TEST(NodePositions, RefuseARuleThatDoesNotFitTheMesh) {
  ElementMesh<QuadCell> mesh(3, 2, std::make_unique<ConcreteNumerator>(5));
  mesh.generate();
  // The geometry does fit the 3 x 2 mesh, so the refusal has to come from the numbering, whose
  // rule expects rows of 5.
  EXPECT_THROW(static_cast<void>(nodePositions(mesh, GridGeometry::uniform(3, 2, Box{}))),
               std::invalid_argument);
}

TEST(NodePositions, FromTheGridAtHandAreThoseFromTheMesh) {
  ElementMesh<QuadCell> mesh(2, 3, std::make_unique<ColumnNumerator>(2, 3));
  mesh.generate();
  const std::vector<NodeNumber> grid = gridPointNumbers(mesh);
  const std::vector<Point> fromMesh = nodePositions(mesh, twoByThree);
  // Passing the grid in spares a second derivation from the mesh; the result must be identical to
  // the two-argument form, bit for bit apart from the sign of zero.
  const std::vector<Point> fromGrid = nodePositions(mesh, grid, twoByThree);
  ASSERT_EQ(fromGrid.size(), fromMesh.size());
  for (std::size_t node = 0; node < fromMesh.size(); ++node) {
    EXPECT_EQ(fromGrid[node].x, fromMesh[node].x) << "node " << node + 1;
    EXPECT_EQ(fromGrid[node].y, fromMesh[node].y) << "node " << node + 1;
  }
}

TEST(NodePositions, RefuseAGridOfAnotherSize) {
  ElementMesh<QuadCell> mesh(2, 3);
  mesh.generate();
  std::vector<NodeNumber> grid = gridPointNumbers(mesh);
  // Leaves 11 numbers where 3 * 4 = 12 are needed.
  grid.pop_back();
  try {
    static_cast<void>(nodePositions(mesh, grid, twoByThree));
    ADD_FAILURE() << "no exception";
  } catch (const std::invalid_argument& error) {
    EXPECT_NE(std::string(error.what()).find("11 grid point numbers for a mesh of 12 nodes"),
              std::string::npos)
        << error.what();
  }
}

}  // namespace
}  // namespace rectmesh::test
