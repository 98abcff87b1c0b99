/*
 * Checks the faces of a structured box against a box numbered by plain enumeration. For each shape
 * and axis order, FaceShape builds both boxes from the same counts; the enumerated one yields the
 * expected nodes and quadrilaterals by testing which grid points lie on a face's plane, and the
 * structured one has to return the same lists, whole and in blocks. A last check uses coordinates
 * alone: it takes the quadrilaterals' corner positions and tests that they turn outward. Node and
 * element numbers start at 1 throughout, while offsets into a face's lists start at 0.
 */
#include <rectmesh/mesh/structured_mesh.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "box_brute_force.hpp"

namespace rectmesh::test {
namespace {

// The set drops duplicates, so two faces sharing a name would leave fewer than the six names
// expected below.
TEST(BoxFaces, AreNamedOnceEachAndFoundByName) {
  std::set<std::string> names;
  for (const Side face : sidesOf(3)) {
    names.emplace(sideName(face));
    // sideFromName returns an optional, and an empty one compares unequal to any face, so an
    // unknown name fails here too.
    EXPECT_EQ(sideFromName(sideName(face)), face) << sideName(face);
  }
  EXPECT_EQ(names, (std::set<std::string>{"bottom", "right", "top", "left", "back", "front"}));
  // A match has to be exact: another case, a longer word such as "frontal" and a prefix such as
  // "lef" are all refused.
  for (const char* other : {"", "Bottom", "side", "frontal", "lef"}) {
    EXPECT_FALSE(sideFromName(other).has_value()) << other;
  }
}

// Where each face lies, from its documented meaning, with z towards the viewer.
struct Plane {
  // 0 for x, 1 for y, 2 for z, the same index as in a GridPoint.
  std::size_t axis;
  bool upper;
};

Plane planeOf(Side face) {
  switch (face) {
    case Side::Left:
      return {0, false};
    case Side::Right:
      return {0, true};
    case Side::Bottom:
      return {1, false};
    case Side::Top:
      return {1, true};
    case Side::Back:
      return {2, false};
    // Front leaves the switch for the return below it, so every path returns a value.
    case Side::Front:
      break;
  }
  return {2, true};
}

// Abaqus's hexahedron faces S1 .. S6 as its element library lists them, corners 1-based.
constexpr std::array<std::array<std::size_t, 4>, 6> abaqusFaces{
    {{1, 2, 3, 4}, {5, 8, 7, 6}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 8, 4}, {4, 8, 5, 1}}};

struct Shape {
  std::int64_t layers;
  std::int64_t rows;
  std::int64_t columns;
  AxisOrder order;
};

// GoogleTest finds this by argument-dependent lookup and prints the shape with it when a
// parameterised test fails.
void PrintTo(const Shape& shape, std::ostream* out) {
  *out << shape.layers << " x " << shape.rows << " x " << shape.columns << " "
       << axisOrderName(shape.order);
}

std::vector<Shape> shapes() {
  std::vector<Shape> all;
  for (const AxisOrder order : axisOrdersOf(3)) {
    // Counts of 1 put both of an axis's opposite faces on the same elements; the shapes with three
    // different counts expose swapped axes.
    for (const auto& [layers, rows, columns] : std::vector<std::array<std::int64_t, 3>>{
             {1, 1, 1}, {1, 1, 3}, {1, 2, 1}, {3, 1, 1}, {2, 3, 4}, {4, 2, 3}, {3, 4, 2}}) {
      all.push_back({layers, rows, columns, order});
    }
  }
  return all;
}

// Lines of unequal cells along every axis, so that a corner taken from the wrong axis shows.
AxisLines linesOf(std::int64_t cells, double lower, double grading) {
  // The cells average 2 in length whatever their count: 4 cells from -1 run to 7.
  return AxisLines::graded(cells, lower, lower + 2.0 * static_cast<double>(cells), grading);
}

class FaceShape : public ::testing::TestWithParam<Shape> {
 protected:
  [[nodiscard]] static StructuredBox box() {
    const Shape& shape = GetParam();
    // The structured box takes its lines in x, y, z order, hence columns, rows, layers, while the
    // reference below takes layers first.
    return {shape.order, linesOf(shape.columns, -1.0, 1.2), linesOf(shape.rows, 3.0, 0.8),
            linesOf(shape.layers, 0.5, 1.5)};
  }
  [[nodiscard]] static BruteForceBox reference() {
    const Shape& shape = GetParam();
    return {shape.layers, shape.rows, shape.columns, shape.order};
  }
  [[nodiscard]] static bool onPlane(const BruteForceBox& brute, Side face, const GridPoint& point) {
    const Plane plane = planeOf(face);
    return point.at(plane.axis) == (plane.upper ? brute.cellCounts().at(plane.axis) : 0);
  }
};

// Block lengths 1, 2, 5 and the whole face, from every offset they reach.
template <typename T, typename Fill>
std::vector<T> inBlocks(std::size_t count, std::size_t blockLength, Fill fill) {
  std::vector<T> all;
  // The block length must not be 0, or the offset would never advance. The last block is cut to
  // what remains: 12 entries in blocks of 5 are asked for as 5, 5 and 2.
  for (std::size_t offset = 0; offset < count; offset += blockLength) {
    std::vector<T> block(std::min(blockLength, count - offset));
    fill(static_cast<std::int64_t>(offset), block);
    all.insert(all.end(), block.begin(), block.end());
  }
  return all;
}

TEST_P(FaceShape, NodesAreThoseOnThePlaneInIncreasingOrder) {
  const StructuredBox structured = box();
  const BruteForceBox brute = reference();
  for (const Side face : sidesOf(3)) {
    std::vector<GlobalNumber> expected;
    // Walking the nodes upward leaves the expected list sorted, so the comparison below checks the
    // order as well as the members.
    for (GlobalNumber node = 1; node <= brute.nodeCount(); ++node) {
      if (onPlane(brute, face, brute.point(node))) {
        expected.push_back(node);
      }
    }
    // Fatal, because the blocks below are sized from the expected count and would ask for entries
    // the face doesn't have.
    ASSERT_EQ(structured.sideNodeCount(face), static_cast<std::int64_t>(expected.size()))
        << sideName(face);
    for (const std::size_t blockLength :
         {std::size_t{1}, std::size_t{2}, std::size_t{5}, expected.size()}) {
      const std::vector<GlobalNumber> nodes = inBlocks<GlobalNumber>(
          expected.size(), blockLength, [&](std::int64_t offset, std::span<GlobalNumber> out) {
            structured.sideNodes(face, offset, out);
          });
      EXPECT_EQ(nodes, expected) << sideName(face) << " in blocks of " << blockLength;
    }
  }
}

// The expected quadrilaterals of face: each element's S-faces whose four corners all lie on the
// plane, elements in increasing number.
struct ExpectedQuad {
  GlobalNumber element;
  // Counted from 0, so S1 is 0 and S6 is 5.
  std::int32_t elementFace;
  std::array<GlobalNumber, 4> abaqusCorners;
};

TEST_P(FaceShape, QuadsAreTheElementFacesOnThePlane) {
  const StructuredBox structured = box();
  const BruteForceBox brute = reference();
  const std::vector<GlobalHexNodeArray>& connectivity = brute.connectivity();
  for (const Side face : sidesOf(3)) {
    std::vector<ExpectedQuad> expected;
    for (std::size_t index = 0; index < connectivity.size(); ++index) {
      for (std::size_t s = 0; s < abaqusFaces.size(); ++s) {
        std::array<GlobalNumber, 4> corners{};
        std::transform(abaqusFaces.at(s).begin(), abaqusFaces.at(s).end(), corners.begin(),
                       [&](std::size_t corner) { return connectivity[index].at(corner - 1); });
        // An element spans two lines per axis, so at most one of its six faces lies on a given
        // plane and the expected list holds an element once at most.
        if (std::all_of(corners.begin(), corners.end(), [&](GlobalNumber node) {
              return onPlane(brute, face, brute.point(node));
            })) {
          expected.push_back(
              {static_cast<GlobalNumber>(index) + 1, static_cast<std::int32_t>(s), corners});
        }
      }
    }
    ASSERT_EQ(structured.sideFaceCount(face), static_cast<std::int64_t>(expected.size()))
        << sideName(face);
    const std::vector<SideFace> whole = inBlocks<SideFace>(
        expected.size(), expected.size(), [&](std::int64_t offset, std::span<SideFace> out) {
          structured.sideFaces(face, offset, out);
        });
    for (std::size_t k = 0; k < expected.size(); ++k) {
      const SideFace& quad = whole.at(k);
      const ExpectedQuad& want = expected[k];
      EXPECT_EQ(quad.element, want.element) << sideName(face) << " quadrilateral " << k;
      EXPECT_EQ(quad.elementFace, want.elementFace) << sideName(face) << " quadrilateral " << k;
      // The S-face's corners, its first kept and the others turned round (Abaqus lists them
      // counter-clockwise seen from inside the element).
      const std::array<GlobalNumber, 4>& s = want.abaqusCorners;
      // In a single cell numbered x fastest, S1 on the back face has nodes 1, 2, 4, 3 and is
      // expected as 1, 3, 4, 2. Slots past the fourth are zero in the expected array, so they must
      // be zero in the result too.
      EXPECT_EQ(quad.nodes,
                (std::array<GlobalNumber, rectmesh::MaxFaceNodes>{s[0], s[3], s[2], s[1]}))
          << sideName(face) << " quadrilateral " << k;
    }
    // The whole list has been checked above, so it can serve as the reference for the smaller
    // blocks.
    for (const std::size_t blockLength : {std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
      EXPECT_EQ(inBlocks<SideFace>(expected.size(), blockLength,
                                   [&](std::int64_t offset, std::span<SideFace> out) {
                                     structured.sideFaces(face, offset, out);
                                   }),
                whole)
          << sideName(face) << " in blocks of " << blockLength;
    }
  }
}

Point3 minus(const Point3& a, const Point3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 cross(const Point3& a, const Point3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// At each corner, the turn from the edge in to the edge out has the outward normal: a convex
// quadrilateral, counter-clockwise seen from outside, on the face's plane.
TEST_P(FaceShape, QuadsTurnCounterClockwiseSeenFromOutside) {
  const StructuredBox structured = box();
  std::vector<Point3> positions(static_cast<std::size_t>(structured.nodeCount()));
  // Filled from node 1 on, so node n sits at index n - 1.
  structured.nodePositions(1, positions);
  for (const Side face : sidesOf(3)) {
    const Plane plane = planeOf(face);
    std::array<double, 3> outward{};
    outward.at(plane.axis) = plane.upper ? 1.0 : -1.0;
    std::vector<SideFace> quads(static_cast<std::size_t>(structured.sideFaceCount(face)));
    structured.sideFaces(face, 0, quads);
    for (const SideFace& quad : quads) {
      for (std::size_t corner = 0; corner < 4; ++corner) {
        // Wraps round the quadrilateral: at corner 3 the turn uses corners 3, 0 and 1.
        const auto at = [&](std::size_t k) {
          return positions.at(static_cast<std::size_t>(quad.nodes.at(k % 4) - 1));
        };
        const Point3 turn =
            cross(minus(at(corner + 1), at(corner)), minus(at(corner + 2), at(corner + 1)));
        const std::array<double, 3> normal{turn.x, turn.y, turn.z};
        for (std::size_t axis = 0; axis < 3; ++axis) {
          if (axis == plane.axis) {
            EXPECT_GT(normal.at(axis) * outward.at(axis), 0.0)
                << sideName(face) << " element " << quad.element << " corner " << corner;
          } else {
            // Exactly zero, with no tolerance: all corners share one coordinate across the face,
            // so both edges have a zero there, and each product in the other two components has
            // one of those zeros as a factor.
            EXPECT_EQ(normal.at(axis), 0.0)
                << sideName(face) << " element " << quad.element << " corner " << corner;
          }
        }
      }
    }
  }
}

// Runs each TEST_P above once for every shape in every axis order.
INSTANTIATE_TEST_SUITE_P(Table, FaceShape, ::testing::ValuesIn(shapes()));

}  // namespace
}  // namespace rectmesh::test
