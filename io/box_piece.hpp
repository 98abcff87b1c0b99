#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include <rectmesh/io/box_partition.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/mesh/structured_box.hpp>

namespace rectmesh::io {

/// A block of a StructuredBox as a mesh of its own, for a file that is one piece of the box (a
/// VTU beside a .pvtu), as GridPiece is of a grid: its hexahedra numbered from 1 within the
/// block, x fastest, then y, then z, and its nodes by the box's axis order over the block alone
/// (the numbers of a box of the block's size), while globalNodeNumbers and globalElementNumbers
/// give each one's number in the whole box. A node on a face, edge or corner blocks share is a
/// node of each, with the one number. Positions are the box's own doubles; the piece holds no
/// sides.
class BoxPiece final : public MeshPiece {
 public:
  /// Refers to box, which must outlive the piece. Throws std::out_of_range, naming the block,
  /// unless it is a block of at least one element within the box.
  BoxPiece(const StructuredBox& box, const BoxBlock& block);

  [[nodiscard]] CellShape shape() const noexcept override { return CellShape::Hexahedron; }
  [[nodiscard]] std::int64_t layers() const noexcept override { return part.layers; }
  [[nodiscard]] std::int64_t rows() const noexcept override { return part.rows; }
  [[nodiscard]] std::int64_t columns() const noexcept override { return part.columns; }
  [[nodiscard]] std::int64_t nodeCount() const noexcept override { return own.nodeCount(); }
  void hexahedronNodes(GlobalNumber first, std::span<HexNodeArray> out) const override;
  void nodePositionsInSpace(GlobalNumber first, std::span<Point3> out) const override;
  void globalNodeNumbers(GlobalNumber first, std::span<GlobalNumber> out) const override;
  void globalElementNumbers(GlobalNumber first, std::span<GlobalNumber> out) const override;
  [[nodiscard]] std::optional<StructuredLayout> layout() const override {
    return layoutOf(whole, part);
  }

 private:
  // Calls run(offset, length, global) for the runs of the piece's nodes first .. first +
  // count - 1 along the order's fast axis: nodes offset .. offset + length - 1 of the range are
  // the box's global .. global + length - 1, a run along that axis being one in the box too.
  template <typename Run>
  void forEachNodeRun(GlobalNumber first, std::size_t count, Run&& run) const;

  const StructuredBox& whole;
  BoxBlock part;
  // A box of the block's size in whole's order: its numbers are the piece's own.
  StructuredBox own;
};

}  // namespace rectmesh::io
