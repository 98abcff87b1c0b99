#pragma once

// Internal to the library (not installed): the closed forms of a structured box of D = 2 or 3
// axes made of any of the mesh cell types of CellTable, the first-order ones on the grid's
// points, the second-order ones on the grid refined once.

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <span>

#include <rectmesh/elements/cell_type.hpp>
#include <rectmesh/elements/point.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>

#include <rectmesh/mesh/detail/box_numbering.hpp>

namespace rectmesh::detail {

namespace cell_points {
using P2 = std::array<std::int64_t, 2>;
using P3 = std::array<std::int64_t, 3>;
// A quadrilateral's corners counter-clockwise from the lower left, and a hexahedron's: the lower
// four so, then the upper four.
inline constexpr std::array<P2, 4> Quad{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
inline constexpr std::array<P3, 8> Hexahedron{
    {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};
// The two triangles of the diagonal from the lower left to the upper right.
inline constexpr std::array<P2, 6> Triangles{{{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}}};
// The six tetrahedra around the diagonal from h0 to h6.
inline constexpr std::array<std::uint8_t, 24> TetraCorners{0, 1, 2, 6, 0, 5, 1, 6, 0, 2, 3, 6,
                                                           0, 3, 7, 6, 0, 4, 5, 6, 0, 7, 4, 6};
[[nodiscard]] constexpr std::array<P3, 24> tetrahedra() noexcept {
  std::array<P3, 24> points{};
  for (std::size_t k = 0; k < points.size(); ++k) {
    points[k] = Hexahedron[TetraCorners[k]];  // NOLINT(*-constant-array-index)
  }
  return points;
}
inline constexpr std::array<P3, 24> Tetrahedra = tetrahedra();
// VTK's biquadratic quadrilateral and triquadratic hexahedron on the refined lattice.
inline constexpr std::array<P2, 9> Quad9{
    {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0}, {2, 1}, {1, 2}, {0, 1}, {1, 1}}};
inline constexpr std::array<P3, 27> Hexahedron27{{
    {0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 2}, {2, 0, 2}, {2, 2, 2},
    {0, 2, 2}, {1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}, {1, 0, 2}, {2, 1, 2},
    {1, 2, 2}, {0, 1, 2}, {0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}, {0, 1, 1},
    {2, 1, 1}, {1, 0, 1}, {1, 2, 1}, {1, 1, 0}, {1, 1, 2}, {1, 1, 1},
}};
}  // namespace cell_points

// The local lattice points (0 .. order per axis from the box's lowest point) of the nodes of
// the cells of a grid box of type, cell after cell; sets cellCount to the cells of a box.
template <std::size_t D>
[[nodiscard]] std::span<const std::array<std::int64_t, D>> boxCellPoints(
    CellType type, std::size_t& cellCount) noexcept {
  cellCount = 1;
  if constexpr (D == 2) {
    switch (type) {
      case CellType::Triangle:
        cellCount = 2;
        return cell_points::Triangles;
      case CellType::Quad9:
        return cell_points::Quad9;
      default:
        return cell_points::Quad;
    }
  } else {
    switch (type) {
      case CellType::Tetra:
        cellCount = 6;
        return cell_points::Tetrahedra;
      case CellType::Hexahedron27:
        return cell_points::Hexahedron27;
      default:
        return cell_points::Hexahedron;
    }
  }
}

/// A box of cells[axis] grid boxes along each of D axes, each grid box made of cells of one type,
/// and the nodes of the cells numbered along the axes in `order` (order[0] fastest) from 1, as
/// BoxNumbering numbers a box's grid points.
///
/// Nodes. First-order types (Quad, Hexahedron, Triangle, Tetra) have their nodes at the grid
/// points, cells[axis] + 1 per axis. Second-order types (Quad9, Hexahedron27) have theirs on the
/// grid refined once, 2 × cells[axis] + 1 points per axis: the even points of an axis are its
/// grid lines, the odd ones the midpoints of the two lines either side. The lattice's points are
/// numbered along `order` the same way, so node = 1 + sum of index[axis] × stride[axis] over the
/// lattice.
///
/// Elements. Grid boxes are counted along axis 0 first, then 1, then 2, as for quadrilaterals
/// and hexahedra, and each gives cellsPerBox() consecutive elements: 1 Quad, Hexahedron, Quad9 or
/// Hexahedron27; 2 Triangles; 6 Tetras. Element e of box b (0-based) is number
/// b × cellsPerBox() + e + 1. Every cell's nodes are in VTK's order (CellInfo) and give it a
/// positive area or volume.
///
/// Triangles. Every grid rectangle is split along its diagonal from its lower-left corner (lowest
/// index along both axes) to its upper-right one: with the rectangle's corners q0 .. q3
/// counter-clockwise from the lower left, the triangles are (q0, q1, q2) and then (q0, q2, q3).
///
/// Tetrahedra. Every grid box is split into six tetrahedra around its main diagonal from its
/// lowest corner h0 to its highest h6 (the corners numbered as a Hexahedron's), one for each path
/// h0 → one axis → a second axis → h6: axis orders xyz, xzy, yxz, yzx, zxy, zyx in that order,
/// (h0, h1, h2, h6), (h0, h5, h1, h6), (h0, h2, h3, h6), (h0, h3, h7, h6), (h0, h4, h5, h6),
/// (h0, h7, h4, h6). Every face of a grid box is split along its diagonal from its lowest to its
/// highest corner, the same from both sides, so that neighbouring boxes' faces match.
///
/// Sides. The sides are Side's, bottom (axis 1 low), right (axis 0 high), top (axis 1 high), left
/// (axis 0 low), then, in 3-D, back (axis 2 low) and front (axis 2 high). A 3-D side's faces run
/// in increasing element number, then the element's face; a 2-D side's faces run
/// counter-clockwise around the domain, as the quadrilaterals' sides do: the bottom from left to
/// right, the right from bottom to top, the top from right to left, the left from top to bottom.
///
/// The class is a few counts and patterns: blocks are worked out on request, with one division
/// per axis for a block and none per element. The caller makes sure every count fits
/// std::int64_t.
template <std::size_t D>
class CellLattice {
  static_assert(D == 2 || D == 3, "a lattice of cells has two or three axes");

 public:
  using Index = std::array<std::int64_t, D>;
  using Order = std::array<std::size_t, D>;

  /// The most cells of a grid box and the most nodes they have together.
  static constexpr std::size_t MaxBoxCells = 6;
  static constexpr std::size_t MaxBoxNodes = 27;

  /// type must be a mesh cell type of dimension D.
  CellLattice(CellType type, const Index& cells, const Order& order) noexcept
      : cellType(type),
        gridCells(cells),
        lattice(refined(cells, cellInfo(type).order), order),
        nodesPerCell(cellInfo(type).nodes) {
    assert(cellInfo(type).dimension == static_cast<int>(D));
    const std::span<const Index> points = boxCellPoints<D>(type, boxCells);
    std::transform(points.begin(), points.end(), pattern.begin(),
                   [this](const Index& point) { return lattice.node(point) - 1; });
    for (std::size_t axis = 0; axis < D; ++axis) {
      boxStep[axis] = lattice.stride()[axis] * cellInfo(type).order;
    }
    findSideFaces(points);
  }

  [[nodiscard]] CellType type() const noexcept { return cellType; }
  [[nodiscard]] const CellInfo& info() const noexcept { return cellInfo(cellType); }
  /// Grid boxes per axis.
  [[nodiscard]] const Index& cells() const noexcept { return gridCells; }
  /// The lattice of the nodes: nodesAlong(), stride() and node(point) of its points.
  [[nodiscard]] const BoxNumbering<D>& nodeLattice() const noexcept { return lattice; }
  [[nodiscard]] std::size_t cellsPerBox() const noexcept { return boxCells; }

  [[nodiscard]] std::int64_t boxCount() const noexcept { return product(gridCells); }
  [[nodiscard]] std::int64_t elementCount() const noexcept {
    return boxCount() * static_cast<std::int64_t>(boxCells);
  }
  [[nodiscard]] std::int64_t nodeCount() const noexcept { return product(lattice.nodesAlong()); }

  /// The nodes of elements first .. first + count - 1 (1-based, in range), info().nodes of each
  /// in VTK's order, one after the other: out.size() is count × info().nodes.
  void elementNodes(std::int64_t first, std::span<std::int64_t> out) const noexcept {
    assert(out.size() % nodesPerCell == 0);
    const std::size_t count = out.size() / nodesPerCell;
    if (count == 0) {
      return;
    }
    const auto perBox = static_cast<std::int64_t>(boxCells);
    const std::int64_t box = (first - 1) / perBox;
    auto within = static_cast<std::size_t>((first - 1) % perBox);
    const std::size_t boxesTouched = (within + count + boxCells - 1) / boxCells;
    const std::size_t boxPattern = boxCells * nodesPerCell;
    const std::span<const std::int64_t> offsets(pattern);
    std::size_t written = 0;
    BoxNumbering<D>::forEachRun(
        gridCells, elementAxes(), box, boxesTouched,
        [&](std::size_t /*offset*/, std::size_t length, const Index& start) {
          std::int64_t base = baseNode(start);
          for (std::size_t step = 0; step < length; ++step) {
            const std::size_t from = within * nodesPerCell;
            const std::size_t take = std::min(boxPattern - from, out.size() - written);
            for (std::size_t k = 0; k < take; ++k) {
              out[written + k] = base + offsets[from + k];
            }
            written += take;
            within = 0;
            base += boxStep[0];
          }
        });
  }

  /// The lattice point of lines index (0 .. nodeLattice().nodesAlong()[axis] - 1) along an axis
  /// whose grid lines are `lines`: the line itself for a first-order type; for a second-order
  /// one the line index / 2 for even index, the midpoint of the lines either side for odd.
  [[nodiscard]] double coordinate(std::span<const double> lines, std::int64_t index) const {
    const int order = info().order;
    if (order == 1) {
      return lines[static_cast<std::size_t>(index)];
    }
    const auto line = static_cast<std::size_t>(index / 2);
    return index % 2 == 0 ? lines[line] : std::midpoint(lines[line], lines[line + 1]);
  }

  /// The positions of nodes first .. first + out.size() - 1 (1-based, in range), the grid's lines
  /// along each axis given by lines[axis] (cells()[axis] + 1 of them); z is 0 in 2-D.
  void nodePositions(std::int64_t first, std::span<Point3> out,
                     const std::array<std::span<const double>, D>& lines) const {
    lattice.forEachNodeRun(first, out.size(),
                           [&](std::size_t offset, std::size_t length, const Index& start) {
                             Index point = start;
                             const std::size_t along = lattice.order()[0];
                             for (Point3& position : out.subspan(offset, length)) {
                               std::array<double, 3> xyz{};
                               const std::span<double> coordinates(xyz);
                               for (std::size_t axis = 0; axis < D; ++axis) {
                                 // An axis below D indexes both.
                                 // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-constant-array-index)
                                 coordinates[axis] = coordinate(lines[axis], point[axis]);
                               }
                               position = Point3{xyz[0], xyz[1], xyz[2]};
                               ++point[along];
                             }
                           });
  }

  /// The cells' faces on side (Bottom .. Left in 2-D, Bottom .. Front in 3-D).
  [[nodiscard]] std::int64_t sideFaceCount(Side side) const noexcept {
    return boxCount() / gridCells[sideAxis(side).axis] *
           static_cast<std::int64_t>(facesOn(side).size());
  }

  /// The faces first .. first + out.size() - 1 (0-based, in range) of side, in the side's order.
  void sideFaces(Side side, std::int64_t first, std::span<SideFace> out) const noexcept {
    if (out.empty()) {
      return;
    }
    const auto [axis, level, high] = sideAxis(side);
    (void)high;
    const FaceList& faces = facesOn(side);
    const auto perBox = static_cast<std::int64_t>(faces.size());
    // The boxes of the side, the plane through them flattened along axis; 2-D sides running
    // against the element numbers are walked from their far end.
    Index extent = gridCells;
    extent[axis] = 1;
    const bool backwards = D == 2 && (side == Side::Top || side == Side::Left);
    const std::int64_t boxesOnSide = product(extent);
    std::int64_t box = first / perBox;
    auto within = static_cast<std::size_t>(first % perBox);
    const std::size_t faceCount = info().faceNodeCount;
    std::size_t done = 0;
    while (done < out.size()) {
      const std::int64_t position = backwards ? boxesOnSide - 1 - box : box;
      Index cell = unflatten(extent, position);
      cell[axis] = level;
      const std::int64_t base = baseNode(cell);
      const std::int64_t boxElement = elementOfBox(cell);
      for (; within < faces.size() && done < out.size(); ++within, ++done) {
        const auto [subCell, face] = faces.at(within);
        SideFace& result = out[done];
        const std::span<const std::uint8_t> local(faceNodes(face));
        const std::span<const std::int64_t> cellOffsets =
            std::span<const std::int64_t>(pattern).subspan(subCell * nodesPerCell);
        const std::span<std::int64_t> nodes(result.nodes);
        for (std::size_t k = 0; k < faceCount; ++k) {
          nodes[k] = base + cellOffsets[local[k]];
        }
        result.element = (boxElement * static_cast<std::int64_t>(boxCells)) +
                         static_cast<std::int64_t>(subCell) + 1;
        result.elementFace = static_cast<std::int32_t>(face);
      }
      within = 0;
      ++box;
    }
  }

  /// The nodes on side.
  [[nodiscard]] std::int64_t sideNodeCount(Side side) const noexcept {
    return nodeCount() / lattice.nodesAlong()[sideAxis(side).axis];
  }

  /// The nodes first .. first + out.size() - 1 (0-based, in range) of side in increasing number.
  void sideNodes(Side side, std::int64_t first, std::span<std::int64_t> out) const {
    const auto [axis, level, high] = sideAxis(side);
    (void)level;
    lattice.forEachPlaneNodeRun(
        axis, high ? lattice.nodesAlong()[axis] - 1 : 0, first, out.size(),
        [&](std::size_t offset, std::size_t length, const Index& start, std::size_t along) {
          std::int64_t node = lattice.node(start);
          for (std::int64_t& number : out.subspan(offset, length)) {
            number = node;
            node += lattice.stride()[along];
          }
        });
  }

 private:
  // The sub-cells and faces of a grid box on one side, in increasing sub-cell and then face.
  struct FaceList {
    std::array<std::array<std::size_t, 2>, 2> entries{};
    std::size_t used = 0;
    [[nodiscard]] std::size_t size() const noexcept { return used; }
    [[nodiscard]] const std::array<std::size_t, 2>& at(std::size_t k) const noexcept {
      return std::span(entries)[k];
    }
    void add(std::size_t cell, std::size_t face) noexcept {
      assert(used < entries.size());
      const std::span<std::array<std::size_t, 2>> slots(entries);
      slots[used++] = {cell, face};
    }
  };

  [[nodiscard]] const FaceList& facesOn(Side side) const noexcept {
    return std::span(sideCells)[static_cast<std::size_t>(side)];
  }

  [[nodiscard]] const CellFaceNodes& faceNodes(std::size_t face) const noexcept {
    return std::span(info().faces)[face];
  }

  struct SideAxis {
    std::size_t axis;
    std::int64_t level;  // in grid boxes: 0 or cells()[axis] - 1 for the box on it
    bool high;
  };

  [[nodiscard]] static Index refined(const Index& cells, int order) noexcept {
    Index lattice{};
    std::transform(cells.begin(), cells.end(), lattice.begin(),
                   [order](std::int64_t count) { return count * order; });
    return lattice;
  }

  [[nodiscard]] static std::int64_t product(const Index& counts) noexcept {
    return std::accumulate(counts.begin(), counts.end(), std::int64_t{1},
                           [](std::int64_t total, std::int64_t count) { return total * count; });
  }

  [[nodiscard]] static constexpr Order elementAxes() noexcept {
    return BoxNumbering<D>::elementOrder();
  }

  // The grid point index of a grid box as its 0-based position along element order.
  [[nodiscard]] static Index unflatten(const Index& extent, std::int64_t position) noexcept {
    Index index{};
    for (std::size_t axis = 0; axis < D; ++axis) {
      index[axis] = position % extent[axis];
      position /= extent[axis];
    }
    return index;
  }

  [[nodiscard]] std::int64_t elementOfBox(const Index& cell) const noexcept {
    std::int64_t number = 0;
    std::int64_t stride = 1;
    for (std::size_t axis = 0; axis < D; ++axis) {
      number += cell[axis] * stride;
      stride *= gridCells[axis];
    }
    return number;
  }

  // The node number of a grid box's lowest lattice point.
  [[nodiscard]] std::int64_t baseNode(const Index& cell) const noexcept {
    std::int64_t number = 1;
    for (std::size_t axis = 0; axis < D; ++axis) {
      number += cell[axis] * boxStep[axis];
    }
    return number;
  }

  // Which axis a side lies across and the index of the grid boxes on it along that axis; the
  // level of its lattice points is the box's level plus one for a high side.
  [[nodiscard]] SideAxis sideAxis(Side side) const noexcept {
    switch (side) {
      case Side::Bottom:
        return {1, 0, false};
      case Side::Right:
        return {0, gridCells[0] - 1, true};
      case Side::Top:
        return {1, gridCells[1] - 1, true};
      case Side::Left:
        return {0, 0, false};
      case Side::Back:
        return {2 % D, 0, false};
      case Side::Front:
        break;
    }
    return {2 % D, gridCells[2 % D] - 1, true};
  }

  // For every side, the sub-cells' faces whose nodes all lie on it.
  void findSideFaces(std::span<const Index> points) noexcept {
    for (std::size_t s = 0; s < 2 * D; ++s) {
      const SideAxis across = sideAxis(static_cast<Side>(s));
      const std::int64_t plane = across.high ? info().order : 0;
      FaceList& list = std::span(sideCells)[s];
      for (std::size_t cell = 0; cell < boxCells; ++cell) {
        const std::span<const Index> cellPoints = points.subspan(cell * nodesPerCell, nodesPerCell);
        for (std::size_t face = 0; face < info().faceCount; ++face) {
          const std::span<const std::uint8_t> nodes =
              std::span<const std::uint8_t>(faceNodes(face)).first(info().faceNodeCount);
          const bool onSide = std::all_of(nodes.begin(), nodes.end(), [&](std::uint8_t node) {
            return std::span(cellPoints[node])[across.axis] == plane;
          });
          if (onSide) {
            list.add(cell, face);
          }
        }
      }
    }
  }

  CellType cellType;
  Index gridCells;
  BoxNumbering<D> lattice;
  std::size_t nodesPerCell;
  std::size_t boxCells = 1;
  std::array<std::int64_t, MaxBoxNodes> pattern{};
  Index boxStep{};
  std::array<FaceList, 2 * D> sideCells{};
};

}  // namespace rectmesh::detail
