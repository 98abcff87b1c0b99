#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <rectmesh/elements/point.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/global_number.hpp>
#include <rectmesh/mesh/grid_geometry.hpp>
#include <rectmesh/mesh/mesh_element.hpp>
#include <rectmesh/mesh/numbering_rule.hpp>

namespace rectmesh {

/// A boundary edge of one side, from first to second counter-clockwise around the domain (as
/// Edge of boundarySets), with the element it belongs to and which of that element's edges it
/// is: 0 from corner 0 to 1 (bottom), 1 from 1 to 2 (right), 2 from 2 to 3 (top), 3 from 3 to 0
/// (left). A side's edges are all the same edge of their elements: the side's own number, in
/// the order of Side.
struct SideEdge {
  GlobalNumber first = 0;
  GlobalNumber second = 0;
  GlobalNumber element = 0;
  std::int32_t elementEdge = 0;
  friend bool operator==(const SideEdge&, const SideEdge&) = default;
};

/// A rows × columns mesh of four-node elements that is its own description: its connectivity,
/// node positions, boundary sides and numbering figures are closed forms of the numbers, worked
/// out in blocks of any size on request. It holds no per-element data, so a grid of 10^10
/// elements costs as little to make as one of 10.
///
/// Elements are numbered from 1 along a row first, x fastest, the lowest row first. Nodes are
/// numbered from 1 by the rule: Rows numbers node rows one after the other, x fastest (as
/// ConcreteNumerator); Columns numbers node columns, y fastest (as ColumnNumerator). Numbers are
/// GlobalNumber (64 bits); mesh() gives the materialized 32-bit ElementMesh when it fits.
class StructuredGrid {
 public:
  /// A grid of rows × columns elements numbered by rule, its node columns at xLines and its node
  /// rows at yLines. Throws std::invalid_argument, naming the values, when rows or columns is
  /// below 1, the lines do not have columns and rows cells or rule is neither Rows nor Columns,
  /// and std::length_error when the
  /// node count (rows + 1) × (columns + 1) does not fit GlobalNumber.
  StructuredGrid(std::int64_t rows, std::int64_t columns, NumberingRule rule, AxisLines xLines,
                 AxisLines yLines);

  /// A grid of the lines' shape: yLines.cells() rows of xLines.cells() columns. Throws
  /// std::length_error as above.
  StructuredGrid(NumberingRule rule, AxisLines xLines, AxisLines yLines);

  /// Element rows, at least 1.
  [[nodiscard]] std::int64_t rows() const noexcept { return yAxis.cells(); }
  /// Elements in each row, at least 1.
  [[nodiscard]] std::int64_t columns() const noexcept { return xAxis.cells(); }
  [[nodiscard]] NumberingRule rule() const noexcept { return numbering; }
  /// The x of node column 0 .. columns().
  [[nodiscard]] const AxisLines& xLines() const noexcept { return xAxis; }
  /// The y of node row 0 .. rows().
  [[nodiscard]] const AxisLines& yLines() const noexcept { return yAxis; }
  /// rows × columns.
  [[nodiscard]] GlobalNumber elementCount() const noexcept { return rows() * columns(); }
  /// (rows + 1) × (columns + 1), the largest node number.
  [[nodiscard]] GlobalNumber nodeCount() const noexcept { return (rows() + 1) * (columns() + 1); }

  /// The number of the node at node column `column` (0 .. columns()) of node row `row`
  /// (0 .. rows()); throws std::out_of_range, naming the point, outside the grid.
  [[nodiscard]] GlobalNumber nodeAt(std::int64_t column, std::int64_t row) const;

  /// The corners of elements first .. first + out.size() - 1 (1-based) into out, one entry per
  /// element: lower left, lower right, upper right, upper left, as the rule's Numerator gives
  /// them. Costs about a plain loop writing out. Throws std::out_of_range, naming the range and
  /// writing nothing, unless the range lies within 1 .. elementCount() (an empty out may start
  /// at elementCount() + 1).
  void elementNodes(GlobalNumber first, std::span<GlobalNodeArray> out) const;

  /// The positions (x, y) of nodes first .. first + out.size() - 1 (1-based) into out, in the
  /// lines' units: the same doubles as nodePositions of the materialized mesh with geometry().
  /// Throws std::out_of_range as elementNodes does, within 1 .. nodeCount().
  void nodePositions(GlobalNumber first, std::span<Point> out) const;

  /// Nodes along side: columns() + 1 for the bottom and top, rows() + 1 for the right and left;
  /// 0 for a value that is no side.
  [[nodiscard]] std::int64_t sideNodeCount(Side side) const noexcept;

  /// The nodes offset .. offset + out.size() - 1 (0-based positions along the side) of side
  /// into out, in boundarySets' order: counter-clockwise around the domain (bottom left to
  /// right, right bottom to top, top right to left, left top to bottom), a corner on both of its
  /// sides. Throws std::out_of_range, naming the range and writing nothing, unless the positions
  /// lie within 0 .. sideNodeCount(side) - 1, and std::invalid_argument, naming the value, for
  /// a value that is no side.
  void sideNodes(Side side, std::int64_t offset, std::span<GlobalNumber> out) const;

  /// Element edges along side: sideNodeCount(side) - 1.
  [[nodiscard]] std::int64_t sideEdgeCount(Side side) const noexcept;

  /// The edges offset .. offset + out.size() - 1 (0-based positions along the side) of side into
  /// out, in the direction and order of sideNodes, each with its element and element edge.
  /// Throws as sideNodes does, within 0 .. sideEdgeCount(side) - 1.
  void sideEdges(Side side, std::int64_t offset, std::span<SideEdge> out) const;

  /// The largest difference between two node numbers of one element, as bandwidth() of
  /// numbering_quality.hpp gives it on the materialized mesh: columns + 2 under Rows, rows + 2
  /// under Columns.
  [[nodiscard]] std::int64_t bandwidth() const noexcept;

  /// The sum over nodes i of i - f(i), f(i) the smallest node sharing an element with i, as
  /// profile() of numbering_quality.hpp gives it on the materialized mesh. Throws
  /// std::overflow_error when the sum does not fit std::int64_t.
  [[nodiscard]] std::int64_t profile() const;

  /// profile() in decimal digits, exact at any size: the sum passes 64 bits long before the
  /// node numbers do.
  [[nodiscard]] std::string profileDigits() const;

  /// The materialized mesh of T, numbered by the rule's Numerator. Throws std::length_error,
  /// naming the node count, when node numbers do not fit the mesh's 32-bit NodeNumber.
  template <MeshElement T>
  [[nodiscard]] ElementMesh<T> mesh() const {
    requireThirtyTwoBits("mesh");
    const auto rows32 = static_cast<std::int32_t>(rows());
    const auto columns32 = static_cast<std::int32_t>(columns());
    ElementMesh<T> materialized(rows32, columns32, makeRule(numbering, rows32, columns32));
    materialized.generate();
    return materialized;
  }

  /// The node lines as a GridGeometry, every line stored (8 bytes each). Throws
  /// std::length_error as mesh() does.
  [[nodiscard]] GridGeometry geometry() const;

 private:
  // Throws std::length_error naming what and the node count unless it fits NodeNumber.
  void requireThirtyTwoBits(const char* what) const;

  NumberingRule numbering;
  AxisLines xAxis;
  AxisLines yAxis;
};

}  // namespace rectmesh
