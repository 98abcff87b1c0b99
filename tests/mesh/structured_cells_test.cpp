// StructuredMesh of triangles, tetrahedra, quad9 and hexahedron27: every block it gives equals
// CellLattice's, its figures equal counts taken element by element, and its counts stay exact
// in 64 bits far past what could be made.

#include <rectmesh/mesh/structured_mesh.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/elements/cell_type.hpp>
#include <rectmesh/elements/point.hpp>
#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/detail/cell_lattice.hpp>

namespace rectmesh {
namespace {

// One row of the suite's table. The name becomes part of the generated test's name, so it must be
// unique and hold letters, digits and underscores alone. The dimension isn't stored: the tests
// look it up from the cell type and choose the template instance by it.
struct CellCase {
  const char* name;
  CellType type;
  AxisOrder order;
  std::array<std::int64_t, 3> cells;  // x, y, z; z unused in the plane
  bool graded;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing parameter by its name
// instead of dumping its bytes.
void PrintTo(const CellCase& cellCase, std::ostream* out) { *out << cellCase.name; }

// Each axis gets its own interval and grading, so swapped axes show up as wrong coordinates. The
// lower ends are -1.5, -0.5 and 0.5; graded axes span 3.7 with gradings 1.3, 1.7 and 2.1, uniform
// ones have cells of 0.1. Three uniform cells on x thus run from -1.5 to about -1.2.
AxisLines axisLines(const CellCase& cellCase, std::size_t axis) {
  const std::int64_t cells = cellCase.cells.at(axis);
  const double lower = -1.5 + static_cast<double>(axis);
  return cellCase.graded
             ? AxisLines::graded(cells, lower, lower + 3.7, 1.3 + (0.4 * static_cast<double>(axis)))
             : AxisLines::uniform(cells, lower, lower + (0.1 * static_cast<double>(cells)));
}

// Expands the axis indices 0 .. D - 1 into one braced list, so the array is built from finished
// AxisLines and none has to be default-constructed first.
template <std::size_t D>
std::array<AxisLines, D> linesOf(const CellCase& cellCase) {
  return [&cellCase]<std::size_t... Axis>(std::index_sequence<Axis...>) {
    return std::array<AxisLines, D>{axisLines(cellCase, Axis)...};
  }
  (std::make_index_sequence<D>());
}

using Xyz = std::array<double, 3>;

// Turns points into arrays, which have an operator== and which GoogleTest can print. The
// comparisons made on them are exact, with no tolerance.
std::vector<Xyz> coordinatesOf(std::span<const Point3> points) {
  std::vector<Xyz> all(points.size());
  std::transform(points.begin(), points.end(), all.begin(), [](const Point3& point) {
    return Xyz{point.x, point.y, point.z};
  });
  return all;
}

// Every block of the mesh, whole and in pieces of an awkward length, against the lattice's.
template <std::size_t D>
void expectLatticeBlocks(const CellCase& cellCase) {
  // The mesh gets its cell counts through the lines, while the lattice below is handed the counts
  // directly. Both must come from the same case for the comparison to mean anything.
  const StructuredMesh<D> mesh(cellCase.order, linesOf<D>(cellCase), cellCase.type);
  std::array<std::int64_t, D> cells{};
  std::copy_n(cellCase.cells.begin(), D, cells.begin());
  const detail::CellLattice<D> lattice(cellCase.type, cells, axisOrderAxes<D>(cellCase.order));
  const CellInfo& info = cellInfo(cellCase.type);
  // These are assertions because the buffers below are sized from the counts: going on with counts
  // that differ would compare blocks of different extents. A failed ASSERT leaves this helper
  // alone, not the calling test, so nothing that relies on it should follow the call.
  ASSERT_EQ(mesh.cellType(), cellCase.type);
  ASSERT_EQ(mesh.elementCount(), lattice.elementCount());
  ASSERT_EQ(mesh.nodeCount(), lattice.nodeCount());

  const auto elements = static_cast<std::size_t>(mesh.elementCount());
  // The connectivity is one flat array, the nodes of an element side by side. Quad9 cells, 3 by 2,
  // give 6 elements of 9 nodes, so 54 entries.
  std::vector<std::int64_t> expected(elements * info.nodes);
  lattice.elementNodes(1, expected);
  std::vector<GlobalNumber> whole(expected.size());
  mesh.elementNodes(1, whole);
  EXPECT_EQ(whole, expected);
  // Here first counts from 0 while element numbers start at 1, hence the + 1 in the call. With 6
  // elements the blocks are 1 .. 5 and then 6 alone; the shortened last block keeps the request
  // inside the mesh.
  for (std::size_t first = 0; first < elements; first += 5) {
    const std::size_t count = std::min<std::size_t>(5, elements - first);
    std::vector<GlobalNumber> block(count * info.nodes);
    mesh.elementNodes(static_cast<GlobalNumber>(first) + 1, block);
    EXPECT_TRUE(std::equal(block.begin(), block.end(),
                           expected.begin() + static_cast<std::ptrdiff_t>(first * info.nodes)))
        << "elements from " << first + 1;
  }

  // Positions: the lattice's from every line stored.
  std::array<std::vector<double>, D> stored;
  // The views point into the vectors of stored, so those must outlive the lattice call and must
  // not be resized once viewed. An axis of n cells has n + 1 lines.
  std::array<std::span<const double>, D> views;
  for (std::size_t axis = 0; axis < D; ++axis) {
    stored.at(axis).resize(static_cast<std::size_t>(cells.at(axis)) + 1);
    mesh.lines(axis).fill(0, stored.at(axis));
    views.at(axis) = stored.at(axis);
  }
  const auto nodes = static_cast<std::size_t>(mesh.nodeCount());
  std::vector<Point3> expectedPositions(nodes);
  lattice.nodePositions(1, expectedPositions, views);
  std::vector<Point3> positions(nodes);
  mesh.nodePositions(1, positions);
  const std::vector<Xyz> expectedXyz = coordinatesOf(expectedPositions);
  EXPECT_EQ(coordinatesOf(positions), expectedXyz);
  // Blocks of 7 start at changing places within a row or column of nodes. Quad9 cells, 2 by 4,
  // have 5 * 9 = 45 nodes: six full blocks and a last one of 3.
  for (std::size_t first = 0; first < nodes; first += 7) {
    const std::size_t count = std::min<std::size_t>(7, nodes - first);
    std::vector<Point3> block(count);
    mesh.nodePositions(static_cast<GlobalNumber>(first) + 1, block);
    const std::vector<Xyz> got = coordinatesOf(block);
    EXPECT_TRUE(std::equal(got.begin(), got.end(),
                           expectedXyz.begin() + static_cast<std::ptrdiff_t>(first)))
        << "nodes from " << first + 1;
  }

  // Offsets along a side count from 0, unlike element and node numbers, so the whole side is asked
  // for from 0 and the partial blocks from 1.
  for (const Side side : sidesOf(static_cast<int>(D))) {
    SCOPED_TRACE(sideName(side));
    ASSERT_EQ(mesh.sideFaceCount(side), lattice.sideFaceCount(side));
    const auto faceCount = static_cast<std::size_t>(lattice.sideFaceCount(side));
    std::vector<SideFace> expectedFaces(faceCount);
    lattice.sideFaces(side, 0, expectedFaces);
    std::vector<SideFace> faces(faceCount);
    mesh.sideFaces(side, 0, faces);
    EXPECT_EQ(faces, expectedFaces);
    // The middle block leaves out the first and the last face, which tests an offset and an early
    // end together. The guard also keeps faceCount - 2 from wrapping round, as the count is
    // unsigned and a thin shape can have one face on a side.
    if (faceCount > 2) {
      std::vector<SideFace> middle(faceCount - 2);
      mesh.sideFaces(side, 1, middle);
      EXPECT_TRUE(std::equal(middle.begin(), middle.end(), expectedFaces.begin() + 1));
    }
    // The lattice's side nodes in increasing number; a rectangle's top and left run against them.
    ASSERT_EQ(mesh.sideNodeCount(side), lattice.sideNodeCount(side));
    const auto nodeCount = static_cast<std::size_t>(lattice.sideNodeCount(side));
    std::vector<std::int64_t> expectedNodes(nodeCount);
    lattice.sideNodes(side, 0, expectedNodes);
    // The reversal comes before both comparisons, so the whole side and its tail are checked in
    // the mesh's direction.
    if (D == 2 && (side == Side::Top || side == Side::Left)) {
      std::reverse(expectedNodes.begin(), expectedNodes.end());
    }
    std::vector<GlobalNumber> sideNodes(nodeCount);
    mesh.sideNodes(side, 0, sideNodes);
    EXPECT_EQ(sideNodes, expectedNodes);
    // A side has at least two nodes, the ends of one cell's edge, so the subtraction can't wrap
    // and the tail is never empty.
    std::vector<GlobalNumber> tail(nodeCount - 1);
    mesh.sideNodes(side, 1, tail);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), expectedNodes.begin() + 1));
  }
}

// Bandwidth and profile as element_mesh.hpp defines them, counted over every element.
template <std::size_t D>
void expectCountedFigures(const CellCase& cellCase) {
  const StructuredMesh<D> mesh(cellCase.order, linesOf<D>(cellCase), cellCase.type);
  const std::size_t perCell = cellInfo(cellCase.type).nodes;
  std::vector<GlobalNumber> all(static_cast<std::size_t>(mesh.elementCount()) * perCell);
  mesh.elementNodes(1, all);
  // Indexed by node number, so entry 0 stays unused. The maximum marks a node not yet met in an
  // element, and any real number replaces it in the min below.
  std::vector<GlobalNumber> lowest(static_cast<std::size_t>(mesh.nodeCount()) + 1,
                                   std::numeric_limits<GlobalNumber>::max());
  std::int64_t bandwidth = 0;
  for (std::size_t at = 0; at < all.size(); at += perCell) {
    const auto cell = std::span(all).subspan(at, perCell);
    const auto [low, high] = std::minmax_element(cell.begin(), cell.end());
    // The bandwidth is the largest spread of node numbers within one element.
    bandwidth = std::max(bandwidth, *high - *low);
    for (const GlobalNumber node : cell) {
      lowest.at(static_cast<std::size_t>(node)) =
          std::min(lowest.at(static_cast<std::size_t>(node)), *low);
    }
  }
  std::int64_t profile = 0;
  for (std::size_t node = 1; node < lowest.size(); ++node) {
    // A node that belongs to no element would still hold the marker, and subtracting that would
    // make the profile meaningless, so the count stops here.
    ASSERT_NE(lowest.at(node), std::numeric_limits<GlobalNumber>::max()) << "node " << node;
    // Each node adds its distance to the lowest node it shares an element with, itself included. A
    // single quadrilateral with nodes 1 .. 4 gives 0 + 1 + 2 + 3 = 6, and a bandwidth of 3.
    profile += static_cast<std::int64_t>(node) - lowest.at(node);
  }
  EXPECT_EQ(mesh.bandwidth(), bandwidth);
  EXPECT_EQ(mesh.profile(), profile);
  EXPECT_EQ(mesh.profileDigits(), std::to_string(profile));
}

class StructuredCells : public ::testing::TestWithParam<CellCase> {};

TEST_P(StructuredCells, GivesTheLatticesBlocks) {
  const CellCase& cellCase = GetParam();
  // The dimension is a template argument of the helper but a run-time property of the cell type,
  // so the choice is made here. Both instances are compiled for the whole table.
  if (cellInfo(cellCase.type).dimension == 2) {
    expectLatticeBlocks<2>(cellCase);
  } else {
    expectLatticeBlocks<3>(cellCase);
  }
}

TEST_P(StructuredCells, HasTheBandwidthAndProfileCounted) {
  const CellCase& cellCase = GetParam();
  if (cellInfo(cellCase.type).dimension == 2) {
    expectCountedFigures<2>(cellCase);
  } else {
    expectCountedFigures<3>(cellCase);
  }
}

// Both plane orders and three of the box's, thin and uneven shapes, uniform and graded lines;
// quadrilaterals and hexahedra too, whose figures the same count must give.
INSTANTIATE_TEST_SUITE_P(
    Table, StructuredCells,
    ::testing::Values(
        CellCase{"triangle_rows", CellType::Triangle, AxisOrder::Rows, {3, 2, 1}, false},
        CellCase{
            "triangle_columns_graded", CellType::Triangle, AxisOrder::Columns, {4, 3, 1}, true},
        CellCase{"triangle_thin", CellType::Triangle, AxisOrder::Rows, {1, 5, 1}, true},
        CellCase{"quad9_rows_graded", CellType::Quad9, AxisOrder::Rows, {3, 2, 1}, true},
        CellCase{"quad9_columns", CellType::Quad9, AxisOrder::Columns, {2, 4, 1}, false},
        CellCase{"quad9_thin", CellType::Quad9, AxisOrder::Columns, {5, 1, 1}, true},
        CellCase{"tetra_xyz", CellType::Tetra, AxisOrder::Xyz, {3, 2, 2}, false},
        CellCase{"tetra_zyx_graded", CellType::Tetra, AxisOrder::Zyx, {2, 3, 4}, true},
        CellCase{"tetra_yzx_thin", CellType::Tetra, AxisOrder::Yzx, {1, 1, 3}, true},
        CellCase{
            "hexahedron27_xyz_graded", CellType::Hexahedron27, AxisOrder::Xyz, {2, 2, 3}, true},
        CellCase{"hexahedron27_zxy", CellType::Hexahedron27, AxisOrder::Zxy, {3, 1, 2}, false},
        CellCase{"hexahedron27_yxz", CellType::Hexahedron27, AxisOrder::Yxz, {1, 2, 1}, true},
        CellCase{"quad_columns", CellType::Quad, AxisOrder::Columns, {3, 4, 1}, true},
        CellCase{"hexahedron_zyx", CellType::Hexahedron, AxisOrder::Zyx, {2, 3, 2}, false}),
    [](const ::testing::TestParamInfo<CellCase>& param) { return std::string(param.param.name); });

// A second-order mesh's nodeAt names lattice points of the grid refined once: the even ones its
// lines, the odd ones the midpoints, whose positions nodePositions gives.
TEST(StructuredCells, NumbersTheRefinedLatticesPoints) {
  // Three cells by two, each halved by the second-order nodes, make a lattice of 7 by 5 points.
  const StructuredMesh<2> mesh(
      AxisOrder::Columns, {AxisLines::graded(3, 0.0, 1.0, 2.0), AxisLines::uniform(2, 5.0, 7.0)},
      CellType::Quad9);
  EXPECT_EQ(mesh.nodeCount(), 7 * 5);
  // Columns: y fastest, 5 points a column.
  EXPECT_EQ(mesh.nodeAt({0, 0}), 1);
  EXPECT_EQ(mesh.nodeAt({0, 4}), 5);
  // In this order the number is 5 * x + y + 1: the last point gives 5 * 6 + 4 + 1 = 35, and the
  // point (3, 1) below gives 17.
  EXPECT_EQ(mesh.nodeAt({6, 4}), 35);
  const GlobalNumber middle = mesh.nodeAt({3, 1});
  EXPECT_EQ(middle, 3 * 5 + 2);
  std::array<Point3, 1> at{};
  mesh.nodePositions(middle, at);
  EXPECT_EQ(at[0].x, std::midpoint(mesh.lines(0)[1], mesh.lines(0)[2]));
  EXPECT_EQ(at[0].y, std::midpoint(5.0, 6.0));
  try {
    static_cast<void>(mesh.nodeAt({7, 0}));
    ADD_FAILURE() << "no exception";
  } catch (const std::out_of_range& error) {
    EXPECT_EQ(std::string(error.what()),
              "StructuredGrid::nodeAt: lattice point (7, 0) is outside (0 .. 6, 0 .. 4)");
  }
}

// The materialized meshes are of quadrilaterals and of hexahedra: other cells are refused,
// named, not cut into the wrong cells.
TEST(StructuredCells, MaterializesQuadrilateralsAndHexahedraOnly) {
  const auto lines = [] { return AxisLines::uniform(2, 0.0, 1.0); };
  try {
    // The message expected below is that of mesh(), so building the triangle mesh itself must
    // succeed; a refusal by the constructor would carry another text.
    static_cast<void>(StructuredMesh<2>(AxisOrder::Rows, {lines(), lines()}, CellType::Triangle)
                          .mesh<QuadCell>());
    ADD_FAILURE() << "triangles materialized";
  } catch (const std::invalid_argument& error) {
    EXPECT_EQ(std::string(error.what()),
              "StructuredGrid::mesh: the mesh is of triangle cells, not quad");
  }
  try {
    static_cast<void>(
        StructuredMesh<3>(AxisOrder::Xyz, {lines(), lines(), lines()}, CellType::Hexahedron27)
            .hexahedra());
    ADD_FAILURE() << "hexahedron27 materialized";
  } catch (const std::invalid_argument& error) {
    EXPECT_EQ(std::string(error.what()),
              "StructuredBox::hexahedra: the mesh is of hexahedron27 cells, not hexahedron");
  }
}

// Counts of meshes far too large to make a block of, by formula: every one is exact in 64
// bits, and a mesh whose nodes fit but whose elements do not is refused.
TEST(StructuredCells, CountsHugeMeshesIn64Bits) {
  const auto lines = [](std::int64_t cells) { return AxisLines::uniform(cells, 0.0, 1.0); };
  constexpr std::int64_t n = 1'000'000;
  // A million cells an axis gives 6 * 10^18 tetrahedra, still below the signed limit of about 9.22
  // * 10^18. The expected products here are computed in the same 64 bits, so a larger n could
  // overflow the test's own arithmetic.
  const StructuredMesh<3> tetra(AxisOrder::Xyz, {lines(n), lines(n), lines(n)}, CellType::Tetra);
  EXPECT_EQ(tetra.elementCount(), 6 * n * n * n);
  EXPECT_EQ(tetra.nodeCount(), (n + 1) * (n + 1) * (n + 1));
  EXPECT_EQ(tetra.sideFaceCount(Side::Front), 2 * n * n);
  // The widest tetrahedron joins opposite corners of its box: one step along each axis, with
  // strides 1, n + 1 and (n + 1)^2, which add up to 1000003000003.
  EXPECT_EQ(tetra.bandwidth(), 1 + (n + 1) + (n + 1) * (n + 1));
  const StructuredMesh<3> quadratic(AxisOrder::Xyz, {lines(n), lines(n), lines(n)},
                                    CellType::Hexahedron27);
  EXPECT_EQ(quadratic.nodeCount(), (2 * n + 1) * (2 * n + 1) * (2 * n + 1));
  EXPECT_EQ(quadratic.sideNodeCount(Side::Left), (2 * n + 1) * (2 * n + 1));
  // A hexahedron27 spans two lattice steps on each axis, hence the factor 2 on the three strides
  // of the refined lattice.
  EXPECT_EQ(quadratic.bandwidth(), 2 * (1 + (2 * n + 1) + (2 * n + 1) * (2 * n + 1)));
  // The profile passes 64 bits: its digits are exact, 3n per axis of 2n + 1 points.
  EXPECT_THROW(static_cast<void>(quadratic.profile()), std::overflow_error);
  // The expected profile is about 4.8 * 10^31, beyond 64 bits and well within 128. The
  // __extension__ keeps pedantic builds from warning about the non-standard type.
  __extension__ using Wide = unsigned __int128;
  const Wide points = 2 * n + 1;
  // Along one axis a point lies 0, 1 or 2 steps above the lowest point it shares a cell with: 0
  // for the first, 1 for the n odd ones, 2 for the other n even ones, so 3n in all. That sum
  // counts once for each pair of points on the other two axes and is weighted by the axis's
  // stride. With n = 1 the formula gives 3 * 3 * 3 * 13 = 351, which is 0 + 1 + ... + 26.
  const Wide wide =
      Wide{3} * static_cast<Wide>(n) * points * points * (1 + points + points * points);
  std::string digits;
  // std::to_string has no overload for this type, so the digits are peeled off from the last and
  // put in front one by one.
  for (Wide rest = wide; rest > 0; rest /= 10) {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(rest % 10)));
  }
  EXPECT_EQ(quadratic.profileDigits(), digits);

  // 2^21 cells an axis: 2^63 nodes less a little as hexahedra, 6 × 2^63 tetrahedra.
  constexpr std::int64_t big = std::int64_t{1} << 21;
  // 2097150 cells have 2^21 - 1 lines an axis, and the cube of that stays just under 2^63.
  EXPECT_NO_THROW(static_cast<void>(
      StructuredMesh<3>(AxisOrder::Xyz, {lines(big - 2), lines(big - 2), lines(big - 2)})));
  // With the same lines, each type overflows one count. Six tetrahedra a box push the elements
  // past the limit while the nodes still fit; hexahedron27 keeps the element count but has 4194301
  // points an axis, whose cube is too large.
  const struct {
    CellType type;
    const char* what;
  } refusals[]{{CellType::Tetra, "tetra cells"}, {CellType::Hexahedron27, "nodes"}};
  for (const auto& refusal : refusals) {
    try {
      static_cast<void>(StructuredMesh<3>(
          AxisOrder::Xyz, {lines(big - 2), lines(big - 2), lines(big - 2)}, refusal.type));
      ADD_FAILURE() << refusal.what << " taken";
    } catch (const std::length_error& error) {
      EXPECT_EQ(std::string(error.what()),
                "StructuredBox: the " + std::string(refusal.what) +
                    " of 2097150 layers, 2097150 rows and 2097150 columns do not fit a "
                    "64-bit number");
    }
  }
}

}  // namespace
}  // namespace rectmesh
