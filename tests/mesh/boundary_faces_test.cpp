#include <rectmesh/mesh/boundary_sets.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/numerator.hpp>

namespace rectmesh::test {
namespace {

// A caller's own rule: the row rule's numbers counted down from the last, so that no corner has
// the number either library rule gives it.
class CountdownRule final : public Numerator {
 public:
  CountdownRule(std::int32_t rows, std::int32_t columns)
      : rule(columns), last((rows + 1) * (columns + 1) + 1) {}

  void numberNodes(std::int32_t elementNumber, NodesOut out) const override {
    rule.numberNodes(elementNumber, out);
    for (NodeNumber& node : out) {
      node = last - node;
    }
  }

 private:
  ConcreteNumerator rule;
  std::int32_t last;
};

enum class Rule { Rows, Columns, Countdown };

struct Shape {
  std::int32_t rows;
  std::int32_t columns;
  Rule rule;
};

void PrintTo(const Shape& shape, std::ostream* out) {
  *out << shape.rows << "x" << shape.columns << " rule " << static_cast<int>(shape.rule);
}

std::unique_ptr<Numerator> ruleOf(const Shape& shape) {
  switch (shape.rule) {
    case Rule::Rows:
      return std::make_unique<ConcreteNumerator>(shape.columns);
    case Rule::Columns:
      return std::make_unique<ColumnNumerator>(shape.rows, shape.columns);
    case Rule::Countdown:
      break;
  }
  return std::make_unique<CountdownRule>(shape.rows, shape.columns);
}

// The faces along a side from where its elements stand, counter-clockwise around the domain:
// element (row r, column c) is number r × columns + c + 1, and every corner list runs
// counter-clockwise from the lower left, so the bottom is face 0, the right 1, the top 2, the
// left 3.
std::vector<BoundaryFace> expectedFaces(Side side, std::int32_t rows, std::int32_t columns) {
  std::vector<BoundaryFace> faces;
  const auto at = [&](std::int32_t row, std::int32_t column, std::uint8_t face) {
    faces.push_back({row * columns + column + 1, face});
  };
  switch (side) {
    case Side::Bottom:
      for (std::int32_t c = 0; c < columns; ++c) {
        at(0, c, 0);
      }
      break;
    case Side::Right:
      for (std::int32_t r = 0; r < rows; ++r) {
        at(r, columns - 1, 1);
      }
      break;
    case Side::Top:
      for (std::int32_t c = columns - 1; c >= 0; --c) {
        at(rows - 1, c, 2);
      }
      break;
    case Side::Left:
      for (std::int32_t r = rows - 1; r >= 0; --r) {
        at(r, 0, 3);
      }
      break;
    case Side::Back:
    case Side::Front:
      break;
  }
  return faces;
}

class BoundaryFacesOf : public ::testing::TestWithParam<Shape> {};

TEST_P(BoundaryFacesOf, EachSideHasTheElementsAlongItWithTheirFaceThere) {
  const Shape shape = GetParam();
  ElementMesh<QuadCell> mesh(shape.rows, shape.columns, ruleOf(shape));
  mesh.generate();
  const BoundaryFaces faces = boundaryFaces(mesh, boundarySets(mesh));
  for (const Side side : sidesOf(2)) {
    EXPECT_EQ(faces[side], expectedFaces(side, shape.rows, shape.columns)) << sideName(side);
  }
}

// One element on all four sides, one-wide meshes whose elements lie on three, and a mesh with
// interior elements, under both library rules and a caller's own.
INSTANTIATE_TEST_SUITE_P(Shapes, BoundaryFacesOf,
                         ::testing::Values(Shape{1, 1, Rule::Rows}, Shape{1, 1, Rule::Countdown},
                                           Shape{3, 1, Rule::Rows}, Shape{3, 1, Rule::Columns},
                                           Shape{1, 4, Rule::Columns}, Shape{1, 4, Rule::Countdown},
                                           Shape{3, 4, Rule::Rows}, Shape{3, 4, Rule::Columns},
                                           Shape{3, 4, Rule::Countdown}));

// 7 8 9
// 4 5 6     elements 1: 1 2 5 4, 2: 2 3 6 5, 3: 4 5 8 7, 4: 5 6 9 8
// 1 2 3
ElementMesh<QuadCell> square() {
  ElementMesh<QuadCell> mesh(2, 2, std::make_unique<ConcreteNumerator>(2));
  mesh.generate();
  return mesh;
}

TEST(BoundaryFaces, ASideAsTheCallerGivesItMayCrossFacesOfEveryLabelAndDirection) {
  const ElementMesh<QuadCell> mesh = square();
  BoundarySets sets;
  sets.sides[0].edges = {{2, 1}, {3, 6}, {9, 8}, {4, 1}};
  const BoundaryFaces faces = boundaryFaces(mesh, sets);
  EXPECT_EQ(faces[Side::Bottom], (std::vector<BoundaryFace>{{1, 0}, {2, 1}, {4, 2}, {1, 3}}));
  EXPECT_TRUE(faces[Side::Top].empty());
}

void expectRefusal(const Edge& edge, const std::string& reason) {
  const ElementMesh<QuadCell> mesh = square();
  BoundarySets sets = boundarySets(mesh);
  sets.sides[2].edges.push_back(edge);
  try {
    static_cast<void>(boundaryFaces(mesh, sets));
    ADD_FAILURE() << "an edge " << edge.first << "-" << edge.second << " was accepted";
  } catch (const std::invalid_argument& error) {
    const std::string expected = "boundaryFaces: edge " + std::to_string(edge.first) + "-" +
                                 std::to_string(edge.second) + " of side top" + reason;
    EXPECT_EQ(error.what(), expected);
  }
}

TEST(BoundaryFaces, RefuseAnEdgeThatIsNoElementsFace) {
  expectRefusal({1, 5}, " is a face of no element");
}

TEST(BoundaryFaces, RefuseAnEdgeInsideTheMesh) {
  expectRefusal({2, 5}, " is a face of elements 1 and 2, so it is not on the boundary");
}

TEST(BoundaryFaces, RefuseANodeOutsideTheMesh) {
  expectRefusal({9, 10}, ": node 10 is outside 1 .. 9");
  expectRefusal({0, 1}, ": node 0 is outside 1 .. 9");
  expectRefusal({1, 0}, ": node 0 is outside 1 .. 9");
}

}  // namespace
}  // namespace rectmesh::test
