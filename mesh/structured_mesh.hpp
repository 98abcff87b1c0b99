#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/elements/cell_type.hpp>
#include <rectmesh/elements/hex_cell.hpp>
#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/elements/point.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/grid_geometry.hpp>
#include <rectmesh/mesh/numerator.hpp>

namespace rectmesh {

/// The element face (from 0, in CellInfo::faces' order) of a D-dimensional structured mesh's
/// linear cells on side: in the plane the side's own number (bottom S1 .. left S4); in space back
/// S1, front S2, bottom S3, right S4, top S5, left S6.
template <std::size_t D>
[[nodiscard]] constexpr std::int32_t elementFaceOf(Side side) noexcept {
  if constexpr (D == 2) {
    return static_cast<std::int32_t>(side);
  } else {
    constexpr std::array<std::int32_t, 6> faces{2, 3, 4, 5, 0, 1};
    return faces.at(static_cast<std::size_t>(side) % faces.size());
  }
}

/// Grid boxes (the cells of the node lattice) of a structured mesh are cut into this many
/// cells of type: 1 for the types made of one cell a box.
[[nodiscard]] constexpr std::int64_t cellsPerGridBox(CellType type) noexcept {
  return type == CellType::Triangle ? 2 : type == CellType::Tetra ? 6 : 1;
}

/// A D-dimensional box of cells (D = 2: a rectangle of quadrilaterals, triangles or quad9; D = 3:
/// a box of hexahedra, tetrahedra or hexahedron27) that is its own description: connectivity, node
/// positions, sides and numbering figures are closed forms of the numbers, worked out in blocks of
/// any size on request. It holds no per-element data, so a mesh of 10^10 elements costs as little
/// to make as one of 10.
///
/// Axis a (0 x, 1 y, 2 z) has lines(a).cells() cells. Elements are numbered from 1, x fastest,
/// then y, then z. Nodes are numbered from 1 along the axes of order(), the first fastest: the
/// node at grid point p is 1 + sum over a of p[a] s_a, the strides s being 1, n_a, n_a n_b
/// along the order's axes a, b, c (n the nodes along an axis). In the plane Rows numbers node
/// rows one after the other (as ConcreteNumerator), Columns node columns (as ColumnNumerator).
/// Numbers are GlobalNumber (64 bits). Two rows of three columns, element numbers inside:
///
///     Rows                                  Columns
///     9 --- 10 --- 11 --- 12                3 --- 6 --- 9 --- 12
///     |  4   |  5   |  6   |                |  4  |  5  |  6  |
///     5 ---  6 ---  7 ---  8                2 --- 5 --- 8 --- 11
///     |  1   |  2   |  3   |                |  1  |  2  |  3  |
///     1 ---  2 ---  3 ---  4                1 --- 4 --- 7 --- 10
///
/// Element 5's corners are 6, 7, 11, 10 under Rows and 5, 8, 9, 6 under Columns, counter-
/// clockwise from the lower left. In space Xyz numbers each layer of nodes as Rows does, one
/// layer after the other, and a hexahedron's corners are in HexCell's order (its figure).
///
/// Other cells than quadrilaterals and hexahedra are CellLattice's (cell_lattice.hpp): every grid
/// box is cut into two triangles along its diagonal from the lower left to the upper right, or
/// into six tetrahedra around its diagonal from the lowest corner to the highest, the elements of
/// a box numbered one after the other; quad9 and hexahedron27 have their nodes on the grid
/// refined once, 2n + 1 points along an axis of n cells (the odd ones the midpoints of the lines
/// either side), numbered along the same axis order.
///
/// Every block operation checks its range first and, when the range does not lie within what
/// it names, throws std::out_of_range naming the range and writing nothing; an empty block may
/// start just past the last item.
template <std::size_t D>
class StructuredMesh {
  static_assert(D == 2 || D == 3, "a structured mesh is a rectangle or a box");

 public:
  /// A grid point or a count along each axis, x first.
  using Index = std::array<std::int64_t, D>;
  static constexpr std::size_t dimension = D;
  /// The cells a mesh of this dimension is made of unless told otherwise.
  static constexpr CellType defaultCellType = D == 2 ? CellType::Quad : CellType::Hexahedron;

  /// A mesh of lines[a].cells() cells along each axis a, its nodes numbered in order, of cells
  /// of type. Throws std::invalid_argument, naming the value, for an order that is not one of
  /// axisOrdersOf(D) or a type of another dimension, and std::length_error when the node or the
  /// element count does not fit GlobalNumber.
  StructuredMesh(AxisOrder order, std::array<AxisLines, D> lines, CellType type = defaultCellType);

  /// The same of the default cells, the lines given one by one, x first.
  template <typename... Lines>
  requires(sizeof...(Lines) == D && (std::convertible_to<Lines, AxisLines> && ...))
      StructuredMesh(AxisOrder order, Lines&&... lines)
      : StructuredMesh(order, std::array<AxisLines, D>{std::forward<Lines>(lines)...}) {}

  [[nodiscard]] CellType cellType() const noexcept { return type; }
  [[nodiscard]] AxisOrder order() const noexcept { return axisOrder; }
  /// The coordinates of node line 0 .. cells(axis) of axis.
  [[nodiscard]] const AxisLines& lines(std::size_t axis) const noexcept {
    return axisLines.at(axis);
  }
  /// The cells along axis, at least 1.
  [[nodiscard]] std::int64_t cells(std::size_t axis) const noexcept {
    return axisLines.at(axis).cells();
  }
  /// Element columns (along x), rows (along y) and layers (along z, 1 in the plane).
  [[nodiscard]] std::int64_t columns() const noexcept { return cells(0); }
  [[nodiscard]] std::int64_t rows() const noexcept { return cells(1); }
  [[nodiscard]] std::int64_t layers() const noexcept {
    if constexpr (D == 3) {
      return cells(2);
    } else {
      return 1;
    }
  }
  /// The product of the cells, times cellsPerGridBox.
  [[nodiscard]] GlobalNumber elementCount() const noexcept;
  /// The product of the nodes along each axis (cells + 1, or 2 cells + 1 for second-order
  /// cells), the largest node number.
  [[nodiscard]] GlobalNumber nodeCount() const noexcept;

  /// The number of the node at grid point point, each index within 0 .. its cells; for
  /// second-order cells at the point of the lattice refined once, each index within 0 .. 2 ×
  /// its cells (even on the grid's lines). Throws std::out_of_range, naming the point, outside.
  [[nodiscard]] GlobalNumber nodeAt(const Index& point) const;

  /// The nodes of elements first .. first + out.size() / n - 1 (1-based) into out, n =
  /// cellInfo(cellType()).nodes of them an element in CellInfo's order (VTK's): a quadrilateral
  /// counter-clockwise from the lower left, a hexahedron as HexCell. Costs about a plain loop
  /// writing out. Range within 1 .. elementCount(); out.size() must be a multiple of n
  /// (std::invalid_argument otherwise).
  void elementNodes(GlobalNumber first, std::span<GlobalNumber> out) const;

  /// The positions of nodes first .. first + out.size() - 1 (1-based) into out, each coordinate
  /// the same double as its axis's lines give (std::midpoint of two lines at a second-order
  /// cell's midpoint), z = 0 in the plane. Range within 1 .. nodeCount().
  void nodePositions(GlobalNumber first, std::span<Point3> out) const;

  /// Nodes on side: the grid points of its line or plane, an edge or corner of the domain on
  /// each of its sides; 0 for a value that is no side of sidesOf(D).
  [[nodiscard]] std::int64_t sideNodeCount(Side side) const noexcept;

  /// The nodes offset .. offset + out.size() - 1 (0-based positions) of side into out: in the
  /// plane counter-clockwise around the domain as boundarySets holds them (bottom left to right,
  /// right bottom to top, top right to left, left top to bottom), on a box in increasing node
  /// number. Range within 0 .. sideNodeCount(side) - 1; a value that is no side is refused with
  /// std::invalid_argument naming it.
  void sideNodes(Side side, std::int64_t offset, std::span<GlobalNumber> out) const;

  /// Element faces on side, one per element face on it (two a grid box's face of tetrahedra);
  /// 0 for a value that is no side.
  [[nodiscard]] std::int64_t sideFaceCount(Side side) const noexcept;

  /// The faces offset .. offset + out.size() - 1 (0-based positions) of side into out, each
  /// with its element and which face of it (elementFaceOf<D>(side) for quadrilaterals and
  /// hexahedra; see SideFace): in the plane in the direction of sideNodes, on a box in increasing
  /// element number, then face. Range within 0 ..
  /// sideFaceCount(side) - 1; a value that is no side is refused as sideNodes does.
  void sideFaces(Side side, std::int64_t offset, std::span<SideFace> out) const;

  /// The largest difference between two node numbers of one element, as bandwidth() of
  /// element_mesh.hpp gives it: the sum of the strides (columns + 2 by rows in the plane),
  /// twice the refined lattice's for second-order cells.
  [[nodiscard]] std::int64_t bandwidth() const noexcept;

  /// The sum over nodes i of i - f(i), f(i) the smallest node sharing an element with i, as
  /// profile() of element_mesh.hpp defines it. Throws std::overflow_error when the sum
  /// does not fit std::int64_t.
  [[nodiscard]] std::int64_t profile() const;

  /// profile() in decimal digits, exact at any size: the sum passes 64 bits long before the
  /// node numbers do.
  [[nodiscard]] std::string profileDigits() const;

  /// The materialized plane mesh of T, numbered by the order's Numerator. Throws
  /// std::length_error, naming the node count, when node numbers do not fit the mesh's 32-bit
  /// NodeNumber, and std::invalid_argument for cells other than quadrilaterals.
  template <MeshElement T>
  [[nodiscard]] ElementMesh<T> mesh() const requires(D == 2) {
    requireCells(CellType::Quad, "mesh");
    requireThirtyTwoBits("mesh");
    const auto rows32 = static_cast<std::int32_t>(rows());
    const auto columns32 = static_cast<std::int32_t>(columns());
    ElementMesh<T> materialized(rows32, columns32, makeRule(axisOrder, rows32, columns32));
    materialized.generate();
    return materialized;
  }

  /// The node lines of the plane as a GridGeometry, every line stored (8 bytes each). Throws
  /// std::length_error as mesh() does.
  [[nodiscard]] GridGeometry geometry() const requires(D == 2);

  /// Every element's corners as 32-bit cells, element 1 first. Throws std::length_error, naming
  /// the node count, when node numbers do not fit NodeNumber, and std::invalid_argument for cells
  /// other than hexahedra.
  [[nodiscard]] std::vector<HexCell> hexahedra() const requires(D == 3);

 private:
  // Throws std::length_error naming what and the node count unless it fits NodeNumber.
  void requireThirtyTwoBits(const char* what) const;
  // Throws std::invalid_argument naming what unless the cells are of type.
  void requireCells(CellType cells, const char* what) const;

  CellType type = defaultCellType;
  AxisOrder axisOrder = axisOrdersOf(D).front();
  std::array<AxisLines, D> axisLines;
};

extern template class StructuredMesh<2>;
extern template class StructuredMesh<3>;

/// A rectangle of quadrilaterals and a box of hexahedra.
using StructuredGrid = StructuredMesh<2>;
using StructuredBox = StructuredMesh<3>;

}  // namespace rectmesh
