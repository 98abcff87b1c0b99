#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <rectmesh/elements/hex_cell.hpp>
#include <rectmesh/elements/point.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/box_faces.hpp>
#include <rectmesh/mesh/global_number.hpp>

namespace rectmesh {

/// A layers × rows × columns box of eight-node hexahedra (z, y, x) that is its own description,
/// as StructuredGrid is of a rectangle: connectivity, node positions, faces and numbering
/// figures are closed forms of the numbers, worked out in blocks of any size on request, and it
/// holds no per-element data.
///
/// Elements are numbered from 1, x fastest, then y, then z. Nodes are numbered from 1 along the
/// axes of order(), the first fastest: the node at grid point (i, j, k) is 1 + i s_x + j s_y +
/// k s_z, the strides s being 1, n_a and n_a n_b along the order's axes a, b, c (n the nodes
/// along an axis). Numbers are GlobalNumber (64 bits); hexahedra() gives the 32-bit cells when
/// they fit.
///
/// Every block operation checks its range first and, when the range does not lie within what
/// it names, throws std::out_of_range naming the range and writing nothing; an empty block may
/// start just past the last item.
class StructuredBox {
 public:
  /// A box of xLines.cells() columns, yLines.cells() rows and zLines.cells() layers, its nodes
  /// numbered in order. Throws std::invalid_argument, naming the value, for an order that is
  /// none of AxisOrders, and std::length_error when the node count (columns + 1) ×
  /// (rows + 1) × (layers + 1) does not fit GlobalNumber.
  StructuredBox(AxisOrder order, AxisLines xLines, AxisLines yLines, AxisLines zLines);

  /// Element layers along z, at least 1.
  [[nodiscard]] std::int64_t layers() const noexcept { return zAxis.cells(); }
  /// Element rows along y in each layer, at least 1.
  [[nodiscard]] std::int64_t rows() const noexcept { return yAxis.cells(); }
  /// Elements along x in each row, at least 1.
  [[nodiscard]] std::int64_t columns() const noexcept { return xAxis.cells(); }
  /// The x of node column 0 .. columns().
  [[nodiscard]] const AxisLines& xLines() const noexcept { return xAxis; }
  /// The y of node row 0 .. rows().
  [[nodiscard]] const AxisLines& yLines() const noexcept { return yAxis; }
  /// The z of node layer 0 .. layers().
  [[nodiscard]] const AxisLines& zLines() const noexcept { return zAxis; }
  [[nodiscard]] AxisOrder order() const noexcept { return axisOrder; }
  /// layers × rows × columns.
  [[nodiscard]] GlobalNumber elementCount() const noexcept { return layers() * rows() * columns(); }
  /// (layers + 1) × (rows + 1) × (columns + 1), the largest node number.
  [[nodiscard]] GlobalNumber nodeCount() const noexcept {
    return (layers() + 1) * (rows() + 1) * (columns() + 1);
  }

  /// The number of the node at grid point (column, row, layer), each within 0 .. its cells;
  /// throws std::out_of_range, naming the point, outside the box.
  [[nodiscard]] GlobalNumber nodeAt(std::int64_t column, std::int64_t row,
                                    std::int64_t layer) const;

  /// The corners of elements first .. first + out.size() - 1 (1-based) into out, one entry per
  /// element in HexCell's order. Costs about a plain loop writing out. Range within
  /// 1 .. elementCount().
  void elementNodes(GlobalNumber first, std::span<HexNodeArray> out) const;

  /// The positions of nodes first .. first + out.size() - 1 (1-based) into out, each coordinate
  /// the same double as its axis's lines give (unit cells give whole numbers). Range within
  /// 1 .. nodeCount().
  void nodePositions(GlobalNumber first, std::span<Point3> out) const;

  /// Nodes on face: the grid points of its plane, (rows + 1) × (layers + 1) for left and right,
  /// (columns + 1) × (layers + 1) for bottom and top, (columns + 1) × (rows + 1) for back and
  /// front. An edge or corner of the box is on each of its faces. 0 for a value that is no face.
  [[nodiscard]] std::int64_t faceNodeCount(Face face) const noexcept;

  /// The nodes offset .. offset + out.size() - 1 (0-based positions) of face, in increasing
  /// node number, into out. Range within 0 .. faceNodeCount(face) - 1; a value that is no face
  /// is refused with std::invalid_argument naming it.
  void faceNodes(Face face, std::int64_t offset, std::span<GlobalNumber> out) const;

  /// Quadrilaterals on face, one per element touching it: rows × layers for left and right,
  /// columns × layers for bottom and top, columns × rows for back and front; 0 for no face.
  [[nodiscard]] std::int64_t faceQuadCount(Face face) const noexcept;

  /// The quadrilaterals offset .. offset + out.size() - 1 (0-based positions) of face, in
  /// increasing element number, into out, each oriented outwards with its element and
  /// elementFaceOf(face) (see FaceQuad). Range within 0 .. faceQuadCount(face) - 1; a value
  /// that is no face is refused as faceNodes does.
  void faceQuads(Face face, std::int64_t offset, std::span<FaceQuad> out) const;

  /// The largest difference between two node numbers of one element: s_x + s_y + s_z, that is
  /// 1 + n_a + n_a n_b for the order's axes a, b.
  [[nodiscard]] std::int64_t bandwidth() const noexcept;

  /// The sum over nodes i of i - f(i), f(i) the smallest node sharing an element with i, as
  /// profile() of numbering_quality.hpp defines it. Throws std::overflow_error when the sum
  /// does not fit std::int64_t.
  [[nodiscard]] std::int64_t profile() const;

  /// profile() in decimal digits, exact at any size: the sum passes 64 bits long before the
  /// node numbers do.
  [[nodiscard]] std::string profileDigits() const;

  /// Every element's corners as 32-bit cells, element 1 first. Throws std::length_error, naming
  /// the node count, when node numbers do not fit NodeNumber.
  [[nodiscard]] std::vector<HexCell> hexahedra() const;

 private:
  AxisOrder axisOrder;
  AxisLines xAxis;
  AxisLines yAxis;
  AxisLines zAxis;
};

}  // namespace rectmesh
