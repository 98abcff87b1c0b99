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
#include "wide_count.hpp"

namespace rectmesh::test {
namespace {

// Boxes of more than 2^32 nodes, never materialized, against the numbering's definition worked
// out here: the node at grid point p is 1 + sum of p[a] × stride[a], the strides 1, n_a and
// n_a n_b along the order's axes a, b, c; element e (1-based) at x = (e - 1) % columns, then y
// and z likewise.
struct Wide {
  std::int64_t layers;
  std::int64_t rows;
  std::int64_t columns;
  AxisOrder order;
};

void PrintTo(const Wide& wide, std::ostream* out) {
  *out << wide.layers << " x " << wide.rows << " x " << wide.columns << " "
       << axisOrderName(wide.order);
}

using Point = std::array<std::int64_t, 3>;

constexpr GlobalNumber two31 = GlobalNumber{1} << 31;
constexpr GlobalNumber two32 = GlobalNumber{1} << 32;

class WideBox : public ::testing::TestWithParam<Wide> {
 protected:
  [[nodiscard]] static Point cells() {
    return {GetParam().columns, GetParam().rows, GetParam().layers};
  }
  [[nodiscard]] static StructuredBox box() {
    const Point n = cells();
    // Unit cells: positions are the line numbers.
    return {GetParam().order, AxisLines::uniform(n[0], 0.0, static_cast<double>(n[0])),
            AxisLines::uniform(n[1], 0.0, static_cast<double>(n[1])),
            AxisLines::uniform(n[2], 0.0, static_cast<double>(n[2]))};
  }
  [[nodiscard]] static Point strides() {
    const std::string_view name = axisOrderName(GetParam().order);
    const Point n = cells();
    Point stride{};
    std::int64_t step = 1;
    for (const char letter : name) {
      const auto axis = static_cast<std::size_t>(letter - 'x');
      stride.at(axis) = step;
      step *= n.at(axis) + 1;
    }
    return stride;
  }
  [[nodiscard]] static GlobalNumber node(const Point& point) {
    const Point stride = strides();
    return 1 + point[0] * stride[0] + point[1] * stride[1] + point[2] * stride[2];
  }
  [[nodiscard]] static Point pointOfElement(GlobalNumber element) {
    const Point n = cells();
    const std::int64_t index = element - 1;
    return {index % n[0], index / n[0] % n[1], index / n[0] / n[1]};
  }
  [[nodiscard]] static GlobalHexNodeArray corners(GlobalNumber element) {
    const auto [x, y, z] = pointOfElement(element);
    return {node({x, y, z}),
            node({x + 1, y, z}),
            node({x + 1, y + 1, z}),
            node({x, y + 1, z}),
            node({x, y, z + 1}),
            node({x + 1, y, z + 1}),
            node({x + 1, y + 1, z + 1}),
            node({x, y + 1, z + 1})};
  }
};

TEST_P(WideBox, NumbersElementsAroundTwoToThe31And32) {
  const StructuredBox structured = box();
  const GlobalNumber elements = structured.elementCount();
  ASSERT_GT(structured.nodeCount(), two32);
  for (const GlobalNumber first : {two31 - 40, two32 - 40, elements / 2, elements - 99}) {
    if (first < 1 || first + 99 > elements) {
      continue;  // beyond a box of fewer elements
    }
    std::vector<GlobalHexNodeArray> block(100);
    rectmesh::test::elementRows(structured, first, block);
    for (std::size_t k = 0; k < block.size(); ++k) {
      const GlobalNumber element = first + static_cast<GlobalNumber>(k);
      ASSERT_EQ(block[k], corners(element)) << "element " << element;
    }
  }
  // The last element's highest corner is the highest grid point, the last node, above 2^32.
  std::vector<GlobalHexNodeArray> last(1);
  rectmesh::test::elementRows(structured, elements, last);
  EXPECT_EQ(last[0], corners(elements));
  EXPECT_EQ(last[0][6], structured.nodeCount());
  const Point n = cells();
  EXPECT_EQ(structured.nodeAt({n[0], n[1], n[2]}), structured.nodeCount());
  EXPECT_EQ(structured.nodeAt({n[0], 0, n[2]}), node({n[0], 0, n[2]}));
  EXPECT_EQ(structured.nodeAt({0, n[1], n[2] - 1}), node({0, n[1], n[2] - 1}));
}

TEST_P(WideBox, PlacesNodesAroundTwoToThe31And32) {
  const StructuredBox structured = box();
  const Point stride = strides();
  const Point n = cells();
  for (const GlobalNumber first : {two31 - 50, two32 - 50, structured.nodeCount() - 99}) {
    std::vector<Point3> block(100);
    structured.nodePositions(first, block);
    for (std::size_t k = 0; k < block.size(); ++k) {
      const GlobalNumber number = first + static_cast<GlobalNumber>(k);
      std::array<double, 3> expected{};
      for (std::size_t axis = 0; axis < 3; ++axis) {
        expected.at(axis) = static_cast<double>((number - 1) / stride.at(axis) % (n.at(axis) + 1));
      }
      ASSERT_EQ(block[k].x, expected[0]) << "node " << number;
      ASSERT_EQ(block[k].y, expected[1]) << "node " << number;
      ASSERT_EQ(block[k].z, expected[2]) << "node " << number;
    }
  }
}

// The last few nodes and quadrilaterals of each face, which end at the box's highest numbers.
TEST_P(WideBox, ReachesTheEndOfEveryFace) {
  const StructuredBox structured = box();
  const Point n = cells();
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
      const GlobalHexNodeArray owner = corners(element);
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
    EXPECT_EQ(lastNode[0], node(highest)) << sideName(face);
  }
}

TEST_P(WideBox, GivesBothFiguresInClosedForm) {
  const StructuredBox structured = box();
  const Point stride = strides();
  const Point n = cells();
  EXPECT_EQ(structured.bandwidth(), stride[0] + stride[1] + stride[2]);
  // Per axis, the stride times the nodes off that axis's lowest line; in extended precision, so
  // that a sum beyond 64 bits is known to be refused.
  long double exact = 0.0L;
  std::int64_t sum = 0;
  bool fits = true;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    long double term = static_cast<long double>(stride.at(axis)) * n.at(axis);
    std::int64_t whole = stride.at(axis) * n.at(axis);
    for (std::size_t other = 0; other < 3; ++other) {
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
  // plane, in 128 bits.
  WideCount nodes = 1;
  for (const std::int64_t along : n) {
    nodes *= static_cast<WideCount>(along + 1);
  }
  WideCount wide = 0;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    wide += static_cast<WideCount>(stride.at(axis)) *
            (nodes - nodes / static_cast<WideCount>(n.at(axis) + 1));
  }
  EXPECT_EQ(structured.profileDigits(), decimal(wide));
}

INSTANTIATE_TEST_SUITE_P(Table, WideBox,
                         ::testing::Values(Wide{1, 1, 5'000'000'000, AxisOrder::Xyz},
                                           Wide{1, 1, 5'000'000'000, AxisOrder::Zyx},
                                           Wide{5'000'000'000, 1, 1, AxisOrder::Xyz},
                                           Wide{1, 3'000'000'000, 1, AxisOrder::Yxz},
                                           Wide{2000, 2000, 2000, AxisOrder::Yzx},
                                           Wide{2000, 2000, 2000, AxisOrder::Zxy},
                                           Wide{1, 70000, 70000, AxisOrder::Xzy},
                                           Wide{1'500'000, 2, 1500, AxisOrder::Yzx},
                                           Wide{10000, 10000, 10000, AxisOrder::Xyz},
                                           Wide{2'097'150, 2'097'150, 2'097'150, AxisOrder::Zxy}));

TEST(StructuredBox, RefusesAProfileBeyondSixtyFourBits) {
  const std::int64_t cells = std::int64_t{1} << 20;
  const StructuredBox box(AxisOrder::Xyz, AxisLines::uniform(cells, 0.0, 1.0),
                          AxisLines::uniform(cells, 0.0, 1.0), AxisLines::uniform(cells, 0.0, 1.0));
  EXPECT_THROW(static_cast<void>(box.profile()), std::overflow_error);
}

}  // namespace
}  // namespace rectmesh::test
