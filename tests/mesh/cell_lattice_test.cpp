/*
 * Checks CellLattice, which splits a grid of boxes into cells of several types, in two and three
 * dimensions. forEveryCase takes a table of types and cell counts, pairs each entry with every
 * axis order, and builds a Whole: the complete node lists and positions, computed once by the
 * lattice itself. The check functions then test that data for geometry and topology (counts,
 * orientation, shared faces, sides, midpoints) and compare smaller blocks with it. The grid lines
 * are exact in binary, so most coordinate checks use plain equality. The last test pins a few node
 * numbers worked out by hand.
 */
#include <rectmesh/mesh/detail/cell_lattice.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <numeric>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/elements/cell_type.hpp>
#include <rectmesh/elements/point.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>

namespace rectmesh::test {
namespace {

using Vec = std::array<double, 3>;

// An array can be indexed by axis and ordered in a std::set.
Vec vec(const Point3& p) { return {p.x, p.y, p.z}; }
Vec minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec cross(const Vec& a, const Vec& b) {
  return {(a[1] * b[2]) - (a[2] * b[1]), (a[2] * b[0]) - (a[0] * b[2]),
          (a[0] * b[1]) - (a[1] * b[0])};
}
double dot(const Vec& a, const Vec& b) { return (a[0] * b[0]) + (a[1] * b[1]) + (a[2] * b[2]); }
// The list must not be empty, as the sum is divided by its size.
Vec mean(const std::vector<Vec>& points) {
  Vec sum{};
  for (const Vec& p : points) {
    for (std::size_t k = 0; k < 3; ++k) {
      sum[k] += p[k];
    }
  }
  for (double& value : sum) {
    value /= static_cast<double>(points.size());
  }
  return sum;
}

// The normal of a face from its corners, scaled by its size: an edge's to its right (out of a
// cell kept on its left), a polygon's by the right-hand rule (Newell's sum).
Vec faceNormal(const std::vector<Vec>& corners) {
  // The edge from (0, 0) to (1, 0) gives (0, -1, 0): to the right of its direction, and as long as
  // the edge.
  if (corners.size() == 2) {
    return {corners[1][1] - corners[0][1], corners[0][0] - corners[1][0], 0.0};
  }
  Vec normal{};
  for (std::size_t k = 0; k < corners.size(); ++k) {
    // The sum has twice the polygon's area as its length: a unit square taken counter-clockwise
    // gives (0, 0, 2). The modulo closes the loop from the last corner to the first.
    const Vec c = cross(corners[k], corners[(k + 1) % corners.size()]);
    for (std::size_t axis = 0; axis < 3; ++axis) {
      normal[axis] += c[axis];
    }
  }
  return normal;
}

// Grid lines that are not evenly spaced, different per axis, every value exact in binary.
std::vector<double> linesOf(std::size_t axis, std::int64_t cells) {
  std::vector<double> lines;
  for (std::int64_t i = 0; i <= cells; ++i) {
    const auto x = static_cast<double>(i);
    // Axis 0 gets 0, 1.25, 3, 5.25, and axis 1 the same shifted by 4. The cells grow along the
    // axis, and halving or averaging such values stays exact.
    lines.push_back((4.0 * static_cast<double>(axis)) + x + (0.25 * x * x));
  }
  return lines;
}

struct Case {
  CellType type;
  // One count per axis, x first. There must be exactly as many as the dimension the case is run
  // in, since Whole copies them into an array of that size.
  std::vector<std::int64_t> cells;
};

// The trace text for a failure: the type's name, the cell counts, then the axis order, such as "3
// 2 order 1 0" after the name.
std::string describe(const Case& c, const std::vector<std::size_t>& order) {
  std::string text(cellInfo(c.type).name);
  for (const std::int64_t n : c.cells) {
    text += " " + std::to_string(n);
  }
  text += " order";
  for (const std::size_t axis : order) {
    text += " " + std::to_string(axis);
  }
  return text;
}

const std::vector<Case>& planeCases() {
  static const std::vector<Case> cases{
      {CellType::Triangle, {1, 1}}, {CellType::Triangle, {3, 2}}, {CellType::Triangle, {1, 4}},
      {CellType::Quad9, {1, 1}},    {CellType::Quad9, {3, 2}},    {CellType::Quad, {2, 3}},
  };
  return cases;
}

const std::vector<Case>& spaceCases() {
  static const std::vector<Case> cases{
      {CellType::Tetra, {1, 1, 1}},        {CellType::Tetra, {2, 3, 2}},
      {CellType::Tetra, {3, 1, 2}},        {CellType::Hexahedron27, {1, 1, 1}},
      {CellType::Hexahedron27, {2, 1, 3}}, {CellType::Hexahedron, {2, 2, 3}},
  };
  return cases;
}

template <std::size_t D>
std::vector<std::array<std::size_t, D>> everyOrder() {
  std::array<std::size_t, D> order{};
  // next_permutation stops once it has passed the last ordering, so it must start from the sorted
  // one to reach all of them: 2 orders for two axes, 6 for three.
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::vector<std::array<std::size_t, D>> orders;
  do {
    orders.push_back(order);
  } while (std::next_permutation(order.begin(), order.end()));
  return orders;
}

// A whole lattice worked out once: every element's nodes, every node's position.
template <std::size_t D>
struct Whole {
  // The vectors are sized before the lattice fills them, as the length of the span handed over
  // sets how much is written.
  Whole(const Case& c, const std::array<std::size_t, D>& order)
      : lattice(c.type, toIndex(c.cells), order), info(cellInfo(c.type)) {
    for (std::size_t axis = 0; axis < D; ++axis) {
      lines.at(axis) = linesOf(axis, c.cells[axis]);
      // The span views the vector stored beside it. A copied Whole would have spans that still
      // view the original's lines, so the checks take it by reference.
      spans.at(axis) = lines.at(axis);
    }
    nodes.resize(static_cast<std::size_t>(lattice.elementCount()) * info.nodes);
    lattice.elementNodes(1, nodes);
    positions.resize(static_cast<std::size_t>(lattice.nodeCount()));
    lattice.nodePositions(1, positions, spans);
  }

  // Copies every entry given, so a list longer than D would write past the array.
  static std::array<std::int64_t, D> toIndex(const std::vector<std::int64_t>& cells) {
    std::array<std::int64_t, D> index{};
    std::copy(cells.begin(), cells.end(), index.begin());
    return index;
  }

  // Takes a node number counted from 1; one out of range throws instead of reading past the end.
  [[nodiscard]] Vec at(std::int64_t node) const {
    return vec(positions.at(static_cast<std::size_t>(node - 1)));
  }
  // A view into the flat node list, valid as long as this Whole lives. With 3 nodes per element,
  // element 2 is entries 3 to 5.
  [[nodiscard]] std::span<const std::int64_t> element(std::int64_t number) const {
    return std::span(nodes).subspan(static_cast<std::size_t>(number - 1) * info.nodes, info.nodes);
  }
  // Translates the face's local node places within the cell into global node numbers, keeping the
  // face's own order: corners first, then any midside nodes and centre.
  [[nodiscard]] std::vector<std::int64_t> faceNodes(std::int64_t number, std::size_t face) const {
    const std::span<const std::int64_t> cell = element(number);
    std::vector<std::int64_t> result;
    for (std::size_t k = 0; k < info.faceNodeCount; ++k) {
      result.push_back(cell[info.faces.at(face).at(k)]);
    }
    return result;
  }
  // Relies on the corners coming first in a face's node list, so second-order nodes are left out
  // of the normals.
  [[nodiscard]] std::vector<Vec> cornersOf(const std::vector<std::int64_t>& faceNodes) const {
    std::vector<Vec> corners;
    for (std::size_t k = 0; k < cellInfo(info.faceType).corners; ++k) {
      corners.push_back(at(faceNodes[k]));
    }
    return corners;
  }

  detail::CellLattice<D> lattice;
  const CellInfo& info;
  std::array<std::vector<double>, D> lines;
  std::array<std::span<const double>, D> spans;
  // Node numbers of all elements one after another, info.nodes for each.
  std::vector<std::int64_t> nodes;
  // The position of node n is at index n - 1.
  std::vector<Point3> positions;
};

// The lowest or highest line of the axis a side lies across, and the direction out of the box.
struct Plane {
  std::size_t axis;
  // True if the side lies on the axis's last line, where out of the box means increasing
  // coordinate.
  bool high;
};
Plane planeOf(Side side) {
  switch (side) {
    case Side::Bottom:
      return {1, false};
    case Side::Right:
      return {0, true};
    case Side::Top:
      return {1, true};
    case Side::Left:
      return {0, false};
    case Side::Back:
      return {2, false};
    case Side::Front:
      break;
  }
  return {2, true};
}

// D can't be deduced from the arguments, so callers name it. The trace stays in scope while the
// check runs, which adds the case and order to each failure. A fatal failure ends only that call
// of check, and the next case still runs.
template <std::size_t D>
void forEveryCase(const std::vector<Case>& cases, auto&& check) {
  for (const Case& c : cases) {
    for (const auto& order : everyOrder<D>()) {
      SCOPED_TRACE(describe(c, std::vector<std::size_t>(order.begin(), order.end())));
      const Whole<D> whole(c, order);
      check(whole);
    }
  }
}

template <std::size_t D>
void checkCountsAndCover(const Whole<D>& whole) {
  const auto& lattice = whole.lattice;
  std::int64_t boxes = 1;
  std::int64_t points = 1;
  for (std::size_t axis = 0; axis < D; ++axis) {
    boxes *= lattice.cells()[axis];
    // A second-order type adds a point halfway between neighbouring lines: Quad9 on 3 by 2 cells
    // has 7 × 5 = 35 nodes for its 6 elements.
    points *= (lattice.cells()[axis] * whole.info.order) + 1;
  }
  // A rectangle is cut into 2 triangles and a box into 6 tetrahedra: 2 × 3 × 2 boxes give 72
  // tetrahedra.
  const std::int64_t perBox = whole.info.type == CellType::Triangle ? 2
                              : whole.info.type == CellType::Tetra  ? 6
                                                                    : 1;
  EXPECT_EQ(lattice.elementCount(), boxes * perBox);
  EXPECT_EQ(lattice.nodeCount(), points);
  std::vector<int> used(static_cast<std::size_t>(points), 0);
  for (const std::int64_t node : whole.nodes) {
    // Fatal, because the node is used as an index just below.
    ASSERT_GE(node, 1);
    ASSERT_LE(node, points);
    used[static_cast<std::size_t>(node - 1)] = 1;
  }
  EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](int u) { return u == 1; }))
      << "a node no element uses";
  // Positions are compared exactly, so two nodes at the same point collapse into one entry and the
  // sizes differ.
  std::set<Vec> distinct;
  for (const Point3& p : whole.positions) {
    distinct.insert(vec(p));
  }
  EXPECT_EQ(distinct.size(), whole.positions.size()) << "two nodes at one point";
}

TEST(CellLattice, CountsElementsAndNodesAndUsesEveryNodeOnce) {
  forEveryCase<2>(planeCases(), checkCountsAndCover<2>);
  forEveryCase<3>(spaceCases(), checkCountsAndCover<3>);
}

// Every cell's area or volume is positive: the corners' own signed measure (shoelace, the
// tetrahedron's determinant, the hexahedron's three edges from corner 0) and the divergence sum
// over its faces, which holds the faces outward too; and every face's normal points away from the
// cell's centre.
template <std::size_t D>
void checkPositiveCells(const Whole<D>& whole) {
  const CellInfo& info = whole.info;
  for (std::int64_t e = 1; e <= whole.lattice.elementCount(); ++e) {
    const std::span<const std::int64_t> cell = whole.element(e);
    std::vector<Vec> corners;
    for (std::size_t k = 0; k < info.corners; ++k) {
      corners.push_back(whole.at(cell[k]));
    }
    // The cells are convex, so the mean of the corners lies inside and can tell outward from
    // inward.
    const Vec centre = mean(corners);
    double measure = 0.0;
    if constexpr (D == 2) {
      // A plane cell has three or more corners, so faceNormal returns twice its signed area in z,
      // positive when the corners run counter-clockwise.
      measure = faceNormal(corners)[2] / 2.0;
    } else if (info.corners == 4) {
      measure = dot(cross(minus(corners[1], corners[0]), minus(corners[2], corners[0])),
                    minus(corners[3], corners[0])) /
                6.0;
    } else {
      // Corners 1, 3 and 4 are the neighbours of corner 0 along the three edges. A mirrored
      // numbering would make the product negative.
      measure = dot(cross(minus(corners[1], corners[0]), minus(corners[3], corners[0])),
                    minus(corners[4], corners[0]));
    }
    EXPECT_GT(measure, 0.0) << "element " << e;
    double flux = 0.0;
    for (std::size_t f = 0; f < info.faceCount; ++f) {
      const std::vector<Vec> face = whole.cornersOf(whole.faceNodes(e, f));
      const Vec normal = faceNormal(face);
      EXPECT_GT(dot(normal, minus(mean(face), centre)), 0.0) << "element " << e << " face " << f;
      // By the divergence theorem the sum is twice the area in the plane and six times the volume
      // in space, since a polygon's normal here is twice its area. A unit cube at the origin gets
      // 2 from each of its three far faces and 0 from the others: 6.
      flux += dot(normal, mean(face));
    }
    EXPECT_GT(flux, 0.0) << "element " << e;
  }
}

TEST(CellLattice, EveryCellHasAPositiveMeasureAndOutwardFaces) {
  forEveryCase<2>(planeCases(), checkPositiveCells<2>);
  forEveryCase<3>(spaceCases(), checkPositiveCells<3>);
}

// Every face of every cell is either shared by two cells, which see it in opposite directions,
// or on the box's boundary, where it is exactly one of the side faces.
template <std::size_t D>
void checkConforming(const Whole<D>& whole) {
  // Maps a face's sorted node numbers to the cells that have it, as pairs of element and local
  // face.
  std::map<std::vector<std::int64_t>, std::vector<std::pair<std::int64_t, std::size_t>>> faces;
  for (std::int64_t e = 1; e <= whole.lattice.elementCount(); ++e) {
    for (std::size_t f = 0; f < whole.info.faceCount; ++f) {
      std::vector<std::int64_t> key = whole.faceNodes(e, f);
      // Two cells list their common face from different corners and in opposite directions;
      // sorting gives both the same key. Midside and centre nodes are in the key too, so
      // second-order neighbours must agree on those as well.
      std::sort(key.begin(), key.end());
      faces[key].emplace_back(e, f);
    }
  }
  std::set<std::pair<std::int64_t, std::size_t>> boundary;
  for (const auto& [key, owners] : faces) {
    ASSERT_LE(owners.size(), 2U) << "a face of more than two cells";
    if (owners.size() == 2) {
      // The normals come from each cell's own unsorted order. Both point out of their cell, so
      // across a common face they must oppose each other.
      const Vec first =
          faceNormal(whole.cornersOf(whole.faceNodes(owners[0].first, owners[0].second)));
      const Vec second =
          faceNormal(whole.cornersOf(whole.faceNodes(owners[1].first, owners[1].second)));
      EXPECT_LT(dot(first, second), 0.0) << "cells " << owners[0].first << " and "
                                         << owners[1].first << " see their face the same way";
    } else {
      boundary.insert(owners[0]);
    }
  }
  std::set<std::pair<std::int64_t, std::size_t>> sides;
  // In two dimensions only the values 0 to 3 are used, so these must be the sides across x and y.
  for (std::size_t s = 0; s < 2 * D; ++s) {
    const auto side = static_cast<Side>(s);
    std::vector<SideFace> list(static_cast<std::size_t>(whole.lattice.sideFaceCount(side)));
    whole.lattice.sideFaces(side, 0, list);
    for (const SideFace& face : list) {
      // emplace reports false if the pair is already there, which catches a face listed twice, on
      // one side or on two.
      EXPECT_TRUE(sides.emplace(face.element, static_cast<std::size_t>(face.elementFace)).second)
          << "a face on two sides";
    }
  }
  // Equality works both ways: no unshared face is missing from the sides, and no side lists an
  // inner face. One rectangle of two triangles has 5 distinct edges, the diagonal shared and the
  // other 4 on the boundary.
  EXPECT_EQ(sides, boundary);
}

TEST(CellLattice, CellsMeetFaceToFaceAndTheSidesAreTheUnsharedFaces) {
  forEveryCase<2>(planeCases(), checkConforming<2>);
  forEveryCase<3>(spaceCases(), checkConforming<3>);
}

// A side's faces: the element's own face nodes, on the side's plane, facing out of the box, in
// the side's order; and its nodes, exactly those on the plane, in increasing number.
template <std::size_t D>
void checkSides(const Whole<D>& whole) {
  for (std::size_t s = 0; s < 2 * D; ++s) {
    const auto side = static_cast<Side>(s);
    SCOPED_TRACE(std::string(sideName(side)));
    const auto [axis, high] = planeOf(side);
    // The coordinate is taken straight from the grid lines and compared exactly below.
    const double plane = high ? whole.lines.at(axis).back() : whole.lines.at(axis).front();
    Vec outward{};
    outward[axis] = high ? 1.0 : -1.0;
    std::vector<SideFace> list(static_cast<std::size_t>(whole.lattice.sideFaceCount(side)));
    whole.lattice.sideFaces(side, 0, list);
    std::int64_t area = 1;
    // Multiplies the cell counts of the axes that run along the side: the right side of 2 × 3 × 2
    // boxes has 3 × 2 = 6 rectangles, and with tetrahedra 12 triangles.
    for (std::size_t other = 0; other < D; ++other) {
      area *= other == axis ? 1 : whole.lattice.cells()[other];
    }
    EXPECT_EQ(static_cast<std::int64_t>(list.size()),
              area * (whole.info.type == CellType::Tetra ? 2 : 1));
    for (std::size_t k = 0; k < list.size(); ++k) {
      const SideFace& face = list[k];
      const std::vector<std::int64_t> expected =
          whole.faceNodes(face.element, static_cast<std::size_t>(face.elementFace));
      // Compares as many nodes as the type's faces have; the fixed-size array may hold more slots,
      // which aren't looked at.
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), face.nodes.begin()));
      for (const std::int64_t node : expected) {
        EXPECT_EQ(whole.at(node)[axis], plane) << "node " << node << " off the side";
      }
      const Vec normal = faceNormal(whole.cornersOf(expected));
      EXPECT_GT(dot(normal, outward), 0.0) << "face " << k << " faces inward";
      // The first face has no predecessor to compare with.
      if (k == 0) {
        continue;
      }
      const SideFace& before = list[k - 1];
      if constexpr (D == 2) {
        // Counter-clockwise around the domain: each edge starts where the last one ended.
        EXPECT_EQ(face.nodes[0], before.nodes[1]) << "face " << k;
      } else {
        // Strictly increasing by element, then by local face, so no face can appear twice either.
        EXPECT_LT(std::pair(before.element, before.elementFace),
                  std::pair(face.element, face.elementFace));
      }
    }
    if constexpr (D == 2) {
      // The first edge starts at the side's first corner counter-clockwise from the bottom left.
      const std::size_t along = 1 - axis;
      // Going round counter-clockwise, the bottom starts at low x and the right side at low y, but
      // the top starts at high x and the left side at high y.
      const bool fromHigh = side == Side::Top || side == Side::Left;
      const double start = fromHigh ? whole.lines.at(along).back() : whole.lines.at(along).front();
      ASSERT_FALSE(list.empty());
      EXPECT_EQ(whole.at(list.front().nodes[0])[along], start);
    }
    std::vector<std::int64_t> onPlane;
    // Nodes are gathered in increasing number, so the comparison below also fixes the order of
    // sideNodes.
    for (std::size_t n = 0; n < whole.positions.size(); ++n) {
      if (vec(whole.positions[n])[axis] == plane) {
        onPlane.push_back(static_cast<std::int64_t>(n) + 1);
      }
    }
    std::vector<std::int64_t> nodes(static_cast<std::size_t>(whole.lattice.sideNodeCount(side)));
    whole.lattice.sideNodes(side, 0, nodes);
    EXPECT_EQ(nodes, onPlane);
  }
}

TEST(CellLattice, SidesGiveTheirFacesOutwardInOrderAndTheirNodes) {
  forEveryCase<2>(planeCases(), checkSides<2>);
  forEveryCase<3>(spaceCases(), checkSides<3>);
}

// Second-order nodes: each face's midside nodes halfway between its corners, each face's centre
// and the cell's at the mean of their corners, and the corners on the grid's lines.
template <std::size_t D>
void checkMidpoints(const Whole<D>& whole) {
  const CellInfo& info = whole.info;
  // First-order types have only corner nodes, so there is nothing to check.
  if (info.order != 2) {
    return;
  }
  for (std::int64_t e = 1; e <= whole.lattice.elementCount(); ++e) {
    const std::span<const std::int64_t> cell = whole.element(e);
    std::vector<Vec> corners;
    for (std::size_t k = 0; k < info.corners; ++k) {
      corners.push_back(whole.at(cell[k]));
      for (std::size_t axis = 0; axis < D; ++axis) {
        const auto& lines = whole.lines.at(axis);
        // Lattice points between two lines belong to midside and centre nodes, never to a corner.
        EXPECT_TRUE(std::find(lines.begin(), lines.end(), corners.back()[axis]) != lines.end());
      }
    }
    // The cell's centre is its last node. The means are exact for these lines, so equality needs
    // no tolerance.
    EXPECT_EQ(whole.at(cell[info.nodes - 1]), mean(corners)) << "centre of element " << e;
    for (std::size_t f = 0; f < info.faceCount; ++f) {
      const std::vector<std::int64_t> face = whole.faceNodes(e, f);
      const std::size_t faceCorners = cellInfo(info.faceType).corners;
      std::vector<Vec> ends;
      for (std::size_t k = 0; k < faceCorners; ++k) {
        ends.push_back(whole.at(face[k]));
        const Vec after = whole.at(face[(k + 1) % faceCorners]);
        // A face that is an edge has one midside node, already checked at k = 0. Going on would
        // follow the same edge backwards and look for a second one.
        if (faceCorners == 2 && k == 1) {
          break;
        }
        // Midside node k follows the corners and belongs to the edge from corner k to the next, so
        // a quadrilateral face has them at places 4 to 7.
        EXPECT_EQ(whole.at(face[faceCorners + k]), mean({ends.back(), after}))
            << "element " << e << " face " << f << " edge " << k;
      }
      if (faceCorners == 4) {
        // Place 8 comes after 4 corners and 4 midside nodes.
        EXPECT_EQ(whole.at(face[8]), mean(ends)) << "element " << e << " face " << f;
      }
    }
  }
}

TEST(CellLattice, SecondOrderNodesLieHalfwayBetweenTheirCorners) {
  forEveryCase<2>(planeCases(), checkMidpoints<2>);
  forEveryCase<3>(spaceCases(), checkMidpoints<3>);
}

// Every block, from any start and of any length, is the same part of the whole.
template <std::size_t D>
void checkBlocks(const Whole<D>& whole) {
  const auto& lattice = whole.lattice;
  const std::size_t per = whole.info.nodes;
  const std::int64_t elements = lattice.elementCount();
  for (std::int64_t first = 1; first <= elements; ++first) {
    // The third length reaches from the start to the last element; the others are cut when fewer
    // remain.
    for (const std::int64_t length : {std::int64_t{1}, std::int64_t{4}, elements - first + 1}) {
      const std::int64_t count = std::min(length, elements - first + 1);
      // Filled with -1, which is no node number, so an entry left unwritten can't pass for a
      // correct one.
      std::vector<std::int64_t> block(static_cast<std::size_t>(count) * per, -1);
      lattice.elementNodes(first, block);
      EXPECT_TRUE(std::equal(block.begin(), block.end(),
                             whole.nodes.begin() + static_cast<std::ptrdiff_t>(first - 1) *
                                                       static_cast<std::ptrdiff_t>(per)))
          << "elements " << first << " + " << count;
    }
  }
  const std::int64_t nodes = lattice.nodeCount();
  // Starts 3 apart with blocks of up to 7, so neighbouring blocks overlap and start at many
  // different places along the grid lines.
  for (std::int64_t first = 1; first <= nodes; first += 3) {
    const std::int64_t count = std::min<std::int64_t>(7, nodes - first + 1);
    std::vector<Point3> block(static_cast<std::size_t>(count));
    lattice.nodePositions(first, block, whole.spans);
    for (std::size_t k = 0; k < block.size(); ++k) {
      EXPECT_EQ(vec(block[k]), whole.at(first + static_cast<std::int64_t>(k)));
    }
  }
  for (std::size_t s = 0; s < 2 * D; ++s) {
    const auto side = static_cast<Side>(s);
    const std::int64_t faceCount = lattice.sideFaceCount(side);
    std::vector<SideFace> all(static_cast<std::size_t>(faceCount));
    lattice.sideFaces(side, 0, all);
    // Side offsets count from 0, unlike the element and node numbers above.
    for (std::int64_t first = 0; first < faceCount; ++first) {
      // With tetrahedra a side has 2 triangles per rectangle, so a block of 3 always starts or
      // ends partway through a rectangle's pair unless it is cut short.
      const std::int64_t count = std::min<std::int64_t>(3, faceCount - first);
      std::vector<SideFace> block(static_cast<std::size_t>(count));
      lattice.sideFaces(side, first, block);
      EXPECT_TRUE(std::equal(block.begin(), block.end(), all.begin() + first))
          << sideName(side) << " faces " << first << " + " << count;
    }
    const std::int64_t nodeCount = lattice.sideNodeCount(side);
    std::vector<std::int64_t> allNodes(static_cast<std::size_t>(nodeCount));
    lattice.sideNodes(side, 0, allNodes);
    for (std::int64_t first = 0; first < nodeCount; ++first) {
      // Up to 4 nodes from every offset, so blocks also run across the ends of the side's grid
      // lines.
      const std::int64_t count = std::min<std::int64_t>(4, nodeCount - first);
      std::vector<std::int64_t> block(static_cast<std::size_t>(count));
      lattice.sideNodes(side, first, block);
      EXPECT_TRUE(std::equal(block.begin(), block.end(), allNodes.begin() + first))
          << sideName(side) << " nodes " << first << " + " << count;
    }
  }
}

TEST(CellLattice, BlocksAtAnyOffsetAreTheWhole) {
  forEveryCase<2>(planeCases(), checkBlocks<2>);
  forEveryCase<3>(spaceCases(), checkBlocks<3>);
}

// The first-order types keep BoxNumbering's numbers: a quadrilateral's or hexahedron's corners
// are the grid points' numbers, and the grid's nodes are numbered along the axis order.
TEST(CellLattice, NumbersNodesAlongTheAxisOrder) {
  // Three by two rectangles, y fastest: the node at grid point (i, j) is 1 + j + 3 × i.
  const detail::CellLattice<2> lattice(CellType::Triangle, {3, 2}, {1, 0});
  // Room for two triangles of 3 nodes, so the call below returns elements 3 and 4.
  std::vector<std::int64_t> nodes(6);
  // Elements are counted along x first even though the nodes run along y first, so elements 1 and
  // 2 fill the rectangle at i = 0.
  lattice.elementNodes(3, nodes);  // the second rectangle's (i = 1, j = 0) two triangles
  // The rectangle's corners are (1, 0) = 4, (2, 0) = 7, (2, 1) = 8 and (1, 1) = 5. Both triangles
  // start at node 4 and share the diagonal from 4 to 8.
  EXPECT_EQ(nodes, (std::vector<std::int64_t>{4, 7, 8, 4, 8, 5}));
  // Its quadratic lattice has 7 by 5 points, y fastest.
  const detail::CellLattice<2> quadratic(CellType::Quad9, {3, 2}, {1, 0});
  std::vector<std::int64_t> nine(9);
  quadratic.elementNodes(2, nine);  // lattice points (2 .. 4, 0 .. 2)
  // Point (i, j) is 1 + j + 5 × i. The corners (2, 0), (4, 0), (4, 2), (2, 2) are 11, 21, 23, 13;
  // the midside nodes (3, 0), (4, 1), (3, 2), (2, 1) are 16, 22, 18, 12; the centre (3, 1) is 17.
  EXPECT_EQ(nine, (std::vector<std::int64_t>{11, 21, 23, 13, 16, 22, 18, 12, 17}));
}

}  // namespace
}  // namespace rectmesh::test
