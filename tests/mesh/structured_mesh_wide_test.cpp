#include <rectmesh/mesh/structured_mesh.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "element_rows.hpp"
#include "in_dimension.hpp"
#include "wide_count.hpp"

namespace rectmesh::test {
namespace {

// Grids and boxes of more than 2^32 nodes, never materialized, against the numbering's definition
// worked out here: the node at grid point p is 1 + sum of p[a] × stride[a], the strides 1, n_a
// (and n_a n_b) along the order's axes a, b (, c) from the fastest, n the nodes along an axis:
// by rows x then y, by columns y then x, xyz x then y then z. Element e (1-based) is at
// x = (e - 1) % columns, then y and z likewise.
struct Wide {
  std::vector<std::int64_t> cells;  // along x, y (and z)
  AxisOrder order;
};

void PrintTo(const Wide& wide, std::ostream* out) {
  for (const std::int64_t cells : wide.cells) {
    *out << cells << " x ";
  }
  *out << axisOrderName(wide.order);
}

constexpr GlobalNumber two31 = GlobalNumber{1} << 31;
constexpr GlobalNumber two32 = GlobalNumber{1} << 32;

// The definition for a row of the table in dimension D.
template <std::size_t D>
struct Definition {
  using Point = std::array<std::int64_t, D>;
  using Corners = std::array<GlobalNumber, std::size_t{1} << D>;

  explicit Definition(const Wide& wide) : order(wide.order) {
    std::copy_n(wide.cells.begin(), D, n.begin());
    // The axes from the fastest: by the letters of a box's order, by the rule in the plane.
    std::array<std::size_t, D> fastest{};
    if constexpr (D == 2) {
      fastest = order == AxisOrder::Rows ? std::array<std::size_t, 2>{0, 1}
                                         : std::array<std::size_t, 2>{1, 0};
    } else {
      const std::string_view name = axisOrderName(order);
      for (std::size_t k = 0; k < D; ++k) {
        fastest.at(k) = static_cast<std::size_t>(name.at(k) - 'x');
      }
    }
    std::int64_t step = 1;
    for (const std::size_t axis : fastest) {
      stride.at(axis) = step;
      step *= n.at(axis) + 1;
    }
  }

  // Unit cells: positions are the line numbers.
  [[nodiscard]] StructuredMesh<D> mesh() const {
    const auto unit = [&](std::size_t axis) {
      return AxisLines::uniform(n.at(axis), 0.0, static_cast<double>(n.at(axis)));
    };
    if constexpr (D == 2) {
      return {order, unit(0), unit(1)};
    } else {
      return {order, unit(0), unit(1), unit(2)};
    }
  }
  [[nodiscard]] GlobalNumber node(const Point& point) const {
    GlobalNumber number = 1;
    for (std::size_t axis = 0; axis < D; ++axis) {
      number += point.at(axis) * stride.at(axis);
    }
    return number;
  }
  [[nodiscard]] Point pointOfElement(GlobalNumber element) const {
    Point point{};
    std::int64_t index = element - 1;
    for (std::size_t axis = 0; axis < D; ++axis) {
      point.at(axis) = index % n.at(axis);
      index /= n.at(axis);
    }
    return point;
  }
  // A cell's corners counter-clockwise from its lowest, those of the lower layer first.
  [[nodiscard]] Corners corners(GlobalNumber element) const {
    constexpr std::array<std::array<std::int64_t, 3>, 8> offsets{
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};
    const Point lowest = pointOfElement(element);
    Corners all{};
    for (std::size_t corner = 0; corner < all.size(); ++corner) {
      Point point = lowest;
      for (std::size_t axis = 0; axis < D; ++axis) {
        point.at(axis) += offsets.at(corner).at(axis);
      }
      all.at(corner) = node(point);
    }
    return all;
  }

  AxisOrder order;
  Point n{};
  Point stride{};
};

class WideMesh : public ::testing::TestWithParam<Wide> {};

template <std::size_t D>
void numbersElementsAroundTwoToThe31And32(const Wide& wide) {
  const Definition<D> definition(wide);
  const StructuredMesh<D> structured = definition.mesh();
  const GlobalNumber elements = structured.elementCount();
  ASSERT_GT(structured.nodeCount(), two32);
  if constexpr (D == 2) {
    // The grids have more than 2^32 elements too.
    ASSERT_GT(elements, two32);
  }
  for (const GlobalNumber first :
       {two31 - 40, two32 - 40, elements / 2, elements - 99, (two31 - 1) / 2}) {
    if (first < 1 || first + 99 > elements) {
      continue;  // beyond a box of fewer elements
    }
    std::vector<typename Definition<D>::Corners> block(100);
    rectmesh::test::elementRows(structured, first, block);
    for (std::size_t k = 0; k < block.size(); ++k) {
      const GlobalNumber element = first + static_cast<GlobalNumber>(k);
      ASSERT_EQ(block[k], definition.corners(element)) << "element " << element;
    }
  }
  // The last element's highest corner (2 of a quadrilateral, 6 of a hexahedron) is the highest
  // grid point, the last node, above 2^32.
  std::vector<typename Definition<D>::Corners> last(1);
  rectmesh::test::elementRows(structured, elements, last);
  EXPECT_EQ(last[0], definition.corners(elements));
  const GlobalNumber highest = last[0].at(last[0].size() - 2);
  EXPECT_EQ(highest, structured.nodeCount());
  EXPECT_GT(highest, two32);
  const typename Definition<D>::Point n = definition.n;
  EXPECT_EQ(structured.nodeAt(n), structured.nodeCount());
  // The far end of the x axis's line at y = 0, and the last but one line of the slowest axis.
  typename Definition<D>::Point lowY = n;
  lowY[1] = 0;
  EXPECT_EQ(structured.nodeAt(lowY), definition.node(lowY));
  typename Definition<D>::Point lastButOne = n;
  lastButOne[0] = 0;
  lastButOne.back() -= 1;
  EXPECT_EQ(structured.nodeAt(lastButOne), definition.node(lastButOne));
}

TEST_P(WideMesh, NumbersElementsAroundTwoToThe31And32) {
  inDimension(GetParam().cells.size(),
              [](auto d) { numbersElementsAroundTwoToThe31And32<decltype(d)::value>(GetParam()); });
}

template <std::size_t D>
void placesNodesAroundTwoToThe31And32(const Wide& wide) {
  const Definition<D> definition(wide);
  const StructuredMesh<D> structured = definition.mesh();
  for (const GlobalNumber first : {two31 - 50, two32 - 50, structured.nodeCount() - 99}) {
    std::vector<Point3> block(100);
    structured.nodePositions(first, block);
    for (std::size_t k = 0; k < block.size(); ++k) {
      const GlobalNumber number = first + static_cast<GlobalNumber>(k);
      // Unit lines: the line numbers themselves; z = 0 in the plane.
      std::array<double, 3> expected{};
      for (std::size_t axis = 0; axis < D; ++axis) {
        expected.at(axis) = static_cast<double>((number - 1) / definition.stride.at(axis) %
                                                (definition.n.at(axis) + 1));
      }
      ASSERT_EQ(block[k].x, expected[0]) << "node " << number;
      ASSERT_EQ(block[k].y, expected[1]) << "node " << number;
      ASSERT_EQ(block[k].z, expected[2]) << "node " << number;
    }
  }
}

TEST_P(WideMesh, PlacesNodesAroundTwoToThe31And32) {
  inDimension(GetParam().cells.size(),
              [](auto d) { placesNodesAroundTwoToThe31And32<decltype(d)::value>(GetParam()); });
}

// The last few edges of each side of a grid, ending at the corner where the next side starts.
void walksTheSidesWithWideNumbers(const Wide& wide) {
  const Definition<2> definition(wide);
  const StructuredGrid grid = definition.mesh();
  const std::int64_t columns = definition.n[0];
  const std::int64_t rows = definition.n[1];
  const auto pointNode = [&](std::int64_t i, std::int64_t j) { return definition.node({i, j}); };
  for (const Side side : sidesOf(2)) {
    const std::int64_t count = grid.sideFaceCount(side);
    ASSERT_EQ(count, side == Side::Bottom || side == Side::Top ? columns : rows);
    const std::int64_t offset = std::max<std::int64_t>(0, count - 3);
    std::vector<SideFace> edges(static_cast<std::size_t>(count - offset));
    grid.sideFaces(side, offset, edges);
    std::vector<GlobalNumber> nodes(edges.size() + 1);
    grid.sideNodes(side, offset, nodes);
    for (std::size_t k = 0; k < edges.size(); ++k) {
      const std::int64_t p = offset + static_cast<std::int64_t>(k);
      GlobalNumber element = 0;
      GlobalNumber from = 0;
      GlobalNumber to = 0;
      switch (side) {
        case Side::Bottom:
          element = 1 + p;
          from = pointNode(p, 0);
          to = pointNode(p + 1, 0);
          break;
        case Side::Right:
          element = (p + 1) * columns;
          from = pointNode(columns, p);
          to = pointNode(columns, p + 1);
          break;
        case Side::Top:
          element = rows * columns - p;
          from = pointNode(columns - p, rows);
          to = pointNode(columns - p - 1, rows);
          break;
        case Side::Left:
          element = (rows - 1 - p) * columns + 1;
          from = pointNode(0, rows - p);
          to = pointNode(0, rows - p - 1);
          break;
        case Side::Back:
        case Side::Front:
          break;
      }
      EXPECT_EQ(edges[k], (SideFace{{from, to}, element, static_cast<std::int32_t>(side)}))
          << sideName(side) << " edge " << p;
      EXPECT_EQ(nodes[k], from) << sideName(side) << " node " << p;
      EXPECT_EQ(nodes[k + 1], to) << sideName(side) << " node " << p + 1;
      const GlobalNodeArray owner = definition.corners(element);
      const auto corner = static_cast<std::size_t>(side);
      EXPECT_EQ(owner.at(corner), from) << sideName(side) << " edge " << p;
      EXPECT_EQ(owner.at((corner + 1) % 4), to) << sideName(side) << " edge " << p;
    }
  }
}

// The last few nodes and quadrilaterals of each face of a box, which end at its highest numbers.
void reachesTheEndOfEveryFace(const Wide& wide) {
  using Point = Definition<3>::Point;
  const Definition<3> definition(wide);
  const StructuredBox structured = definition.mesh();
  const Point n = definition.n;
  // Bottom, right, top, left, back, front: y low, x high, y high, x low, z low, z high.
  const std::array<std::size_t, 6> axisOf{1, 0, 1, 0, 2, 2};
  const std::array<bool, 6> upperOf{false, true, true, false, false, true};
  for (const Side face : sidesOf(3)) {
    const auto index = static_cast<std::size_t>(face);
    const std::size_t axis = axisOf.at(index);
    const bool upper = upperOf.at(index);
    // The other two axes, lower first: both nodes and elements grow fastest along the faster
    // of them in their own order.
    std::array<std::size_t, 2> others{};
    constexpr std::array<std::size_t, 3> allAxes{0, 1, 2};
    std::copy_if(allAxes.begin(), allAxes.end(), others.begin(),
                 [axis](std::size_t other) { return other != axis; });
    const std::int64_t quads = n.at(others[0]) * n.at(others[1]);
    ASSERT_EQ(structured.sideFaceCount(face), quads) << sideName(face);
    const std::int64_t offset = std::max<std::int64_t>(0, quads - 3);
    std::vector<SideFace> block(static_cast<std::size_t>(quads - offset));
    structured.sideFaces(face, offset, block);
    for (std::size_t k = 0; k < block.size(); ++k) {
      const std::int64_t position = offset + static_cast<std::int64_t>(k);
      Point cell{};
      cell.at(axis) = upper ? n.at(axis) - 1 : 0;
      cell.at(others[0]) = position % n.at(others[0]);
      cell.at(others[1]) = position / n.at(others[0]);
      const GlobalNumber element = 1 + cell[0] + cell[1] * n[0] + cell[2] * n[0] * n[1];
      EXPECT_EQ(block[k].element, element) << sideName(face) << " quadrilateral " << position;
      const GlobalHexNodeArray owner = definition.corners(element);
      std::array<GlobalNumber, 4> sorted{};
      std::copy_n(block[k].nodes.begin(), sorted.size(), sorted.begin());
      std::sort(sorted.begin(), sorted.end());
      std::vector<GlobalNumber> onPlane;
      // The element's corners on the plane: those whose offset along axis is that of the face.
      const std::array<Point, 8> offsets{
          {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};
      for (std::size_t corner = 0; corner < 8; ++corner) {
        if (offsets.at(corner).at(axis) == (upper ? 1 : 0)) {
          onPlane.push_back(owner.at(corner));
        }
      }
      std::sort(onPlane.begin(), onPlane.end());
      EXPECT_EQ(std::vector<GlobalNumber>(sorted.begin(), sorted.end()), onPlane)
          << sideName(face) << " quadrilateral " << position;
    }
    // The face's last node: its highest grid point.
    const std::int64_t nodes = (n.at(others[0]) + 1) * (n.at(others[1]) + 1);
    ASSERT_EQ(structured.sideNodeCount(face), nodes) << sideName(face);
    std::vector<GlobalNumber> lastNode(1);
    structured.sideNodes(face, nodes - 1, lastNode);
    Point highest = n;
    highest.at(axis) = upper ? n.at(axis) : 0;
    EXPECT_EQ(lastNode[0], definition.node(highest)) << sideName(face);
  }
}

// A grid's sides walked around it, a box's faces in increasing numbers.
TEST_P(WideMesh, ReachesTheEndOfEverySide) {
  if (GetParam().cells.size() == 2) {
    walksTheSidesWithWideNumbers(GetParam());
  } else {
    reachesTheEndOfEveryFace(GetParam());
  }
}

template <std::size_t D>
void givesBothFiguresInClosedForm(const Wide& wide) {
  const Definition<D> definition(wide);
  const StructuredMesh<D> structured = definition.mesh();
  const typename Definition<D>::Point& stride = definition.stride;
  const typename Definition<D>::Point& n = definition.n;
  // By rows columns + 2, by columns rows + 2: the sum of the strides.
  std::int64_t bandwidth = 0;
  for (const std::int64_t step : stride) {
    bandwidth += step;
  }
  EXPECT_EQ(structured.bandwidth(), bandwidth);
  // Per axis, the stride times the nodes off that axis's lowest line; in extended precision, so
  // that a sum beyond 64 bits is known to be refused.
  long double exact = 0.0L;
  std::int64_t sum = 0;
  bool fits = true;
  for (std::size_t axis = 0; axis < D; ++axis) {
    long double term = static_cast<long double>(stride.at(axis)) * n.at(axis);
    std::int64_t whole = stride.at(axis) * n.at(axis);
    for (std::size_t other = 0; other < D; ++other) {
      if (other != axis) {
        term *= static_cast<long double>(n.at(other) + 1);
        fits = fits && !__builtin_mul_overflow(whole, n.at(other) + 1, &whole);
      }
    }
    exact += term;
    fits = fits && !__builtin_add_overflow(sum, whole, &sum);
  }
  if (exact > static_cast<long double>(std::numeric_limits<std::int64_t>::max())) {
    EXPECT_THROW(static_cast<void>(structured.profile()), std::overflow_error);
  } else {
    ASSERT_TRUE(fits);
    EXPECT_EQ(structured.profile(), sum);
    EXPECT_EQ(structured.profileDigits(), std::to_string(sum));
  }
  // Exactly at any size: per axis, the stride times all nodes less those of the axis's lowest
  // line or plane, in 128 bits.
  WideCount nodes = 1;
  for (const std::int64_t along : n) {
    nodes *= static_cast<WideCount>(along + 1);
  }
  WideCount wideSum = 0;
  for (std::size_t axis = 0; axis < D; ++axis) {
    wideSum += static_cast<WideCount>(stride.at(axis)) *
               (nodes - nodes / static_cast<WideCount>(n.at(axis) + 1));
  }
  EXPECT_EQ(structured.profileDigits(), decimal(wideSum));
}

TEST_P(WideMesh, GivesBothFiguresInClosedForm) {
  inDimension(GetParam().cells.size(),
              [](auto d) { givesBothFiguresInClosedForm<decltype(d)::value>(GetParam()); });
}

INSTANTIATE_TEST_SUITE_P(
    Table, WideMesh,
    ::testing::Values(
        Wide{{5'000'000'000, 1}, AxisOrder::Rows}, Wide{{5'000'000'000, 1}, AxisOrder::Columns},
        Wide{{2, 3'000'000'000}, AxisOrder::Rows}, Wide{{70000, 70000}, AxisOrder::Rows},
        Wide{{70000, 70000}, AxisOrder::Columns}, Wide{{65537, 65536}, AxisOrder::Columns},
        Wide{{3'000'000'000, 3'000'000'000}, AxisOrder::Rows},
        Wide{{3'037'000'498, 3'037'000'498}, AxisOrder::Columns},
        Wide{{5'000'000'000, 1, 1}, AxisOrder::Xyz}, Wide{{5'000'000'000, 1, 1}, AxisOrder::Zyx},
        Wide{{1, 1, 5'000'000'000}, AxisOrder::Xyz}, Wide{{1, 3'000'000'000, 1}, AxisOrder::Yxz},
        Wide{{2000, 2000, 2000}, AxisOrder::Yzx}, Wide{{2000, 2000, 2000}, AxisOrder::Zxy},
        Wide{{70000, 70000, 1}, AxisOrder::Xzy}, Wide{{1500, 2, 1'500'000}, AxisOrder::Yzx},
        Wide{{10000, 10000, 10000}, AxisOrder::Xyz},
        Wide{{2'097'150, 2'097'150, 2'097'150}, AxisOrder::Zxy}));

TEST(StructuredMesh, RefusesAProfileBeyondSixtyFourBits) {
  // A row of 2^32 unit cells by rows: the sum passes 64 bits; by columns it is 2 × 2^32 × 2 +
  // 2^32 + 1.
  const std::int64_t row = std::int64_t{1} << 32;
  const auto grid = [&](AxisOrder rule) {
    return StructuredGrid(rule, AxisLines::uniform(row, 0.0, static_cast<double>(row)),
                          AxisLines::uniform(1, 0.0, 1.0));
  };
  EXPECT_THROW(static_cast<void>(grid(AxisOrder::Rows).profile()), std::overflow_error);
  EXPECT_EQ(grid(AxisOrder::Columns).profile(), 2 * row * 2 + (row + 1));
  const std::int64_t cells = std::int64_t{1} << 20;
  const StructuredBox box(AxisOrder::Xyz, AxisLines::uniform(cells, 0.0, 1.0),
                          AxisLines::uniform(cells, 0.0, 1.0), AxisLines::uniform(cells, 0.0, 1.0));
  EXPECT_THROW(static_cast<void>(box.profile()), std::overflow_error);
}

}  // namespace
}  // namespace rectmesh::test
