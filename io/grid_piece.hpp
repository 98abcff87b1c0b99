#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include <rectmesh/io/grid_partition.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/mesh/structured_grid.hpp>

namespace rectmesh::io {

/// A block of a StructuredGrid as a mesh of its own, for a file that is one piece of the grid
/// (a VTU beside a .pvtu): its elements and nodes numbered from 1 within the block, elements
/// along a row first and nodes by the grid's rule, while globalNodeNumbers and
/// globalElementNumbers give each one's number in the whole grid. A node on an edge two blocks
/// share is a node of both, with the one number. Positions are the grid's own doubles, by closed
/// form like every block; the piece holds no sides (the formats of pieces hold none).
class GridPiece final : public MeshPiece {
 public:
  /// Refers to grid, which must outlive the piece. Throws std::out_of_range, naming the block,
  /// unless it is a block of at least one element within the grid.
  GridPiece(const StructuredGrid& grid, const GridBlock& block);

  [[nodiscard]] std::int64_t rows() const noexcept override { return part.rows; }
  [[nodiscard]] std::int64_t columns() const noexcept override { return part.columns; }
  [[nodiscard]] std::int64_t nodeCount() const noexcept override {
    return (part.rows + 1) * (part.columns + 1);
  }
  void elementNodes(GlobalNumber first, std::span<GlobalNodeArray> out) const override;
  void nodePositions(GlobalNumber first, std::span<Point> out) const override;
  void globalNodeNumbers(GlobalNumber first, std::span<GlobalNumber> out) const override;
  void globalElementNumbers(GlobalNumber first, std::span<GlobalNumber> out) const override;
  [[nodiscard]] std::optional<StructuredLayout> layout() const override {
    return layoutOf(whole, part);
  }

 private:
  // Calls run(offset, length, global) for the runs of the piece's nodes first .. first +
  // count - 1 along the rule's fast axis: nodes offset .. offset + length - 1 of the range are the
  // grid's global .. global + length - 1, a run along that axis being one in the grid too.
  template <typename Run>
  void forEachNodeRun(GlobalNumber first, std::size_t count, Run&& run) const;

  const StructuredGrid& whole;
  GridBlock part;
};

}  // namespace rectmesh::io
