#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/sources/structured_layout.hpp>
#include <rectmesh/io/sources/structured_partition.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

namespace rectmesh::io {

/// A block of a StructuredMesh as a mesh of its own, for a file that is one piece of the mesh
/// (a VTU beside a .pvtu): its elements numbered from 1 within the block, x fastest, then y,
/// then z, and its nodes by the mesh's axis order over the block alone (the numbers of a mesh of
/// the block's size), while globalNodeNumbers and globalElementNumbers give each one's number in
/// the whole mesh. A node on an edge or face blocks share is a node of each, with the one
/// number. Positions are the mesh's own doubles, by closed form like every block; the piece
/// holds no sides (the formats of pieces hold none). Every cell type of the mesh is cut so: a
/// block is of grid boxes, with all the cells of each (and its midpoints' nodes) inside.
template <std::size_t D>
class StructuredPiece final : public MeshPiece {
 public:
  /// Refers to mesh, which must outlive the piece. Throws std::out_of_range, naming the block,
  /// unless it is a block of at least one element within the mesh.
  StructuredPiece(const StructuredMesh<D>& mesh, const StructuredBlock<D>& block);
  /// A block grown by ghost layers around the block it owns (StructuredPartition::ghostedBlock
  /// around block): its elements outside owned are ghosts, which ghostElements marks, and a VTU
  /// of it holds their vtkGhostType array, all 0 when there are none. Throws std::out_of_range,
  /// naming the block, unless both are blocks of at least one element within the mesh, owned
  /// within block.
  StructuredPiece(const StructuredMesh<D>& mesh, const StructuredBlock<D>& block,
                  const StructuredBlock<D>& owned);

  [[nodiscard]] CellType cellType() const noexcept override { return whole.cellType(); }
  [[nodiscard]] std::int64_t layers() const noexcept override { return own.layers(); }
  [[nodiscard]] std::int64_t rows() const noexcept override { return own.rows(); }
  [[nodiscard]] std::int64_t columns() const noexcept override { return own.columns(); }
  [[nodiscard]] std::int64_t nodeCount() const noexcept override { return own.nodeCount(); }
  void elementNodes(GlobalNumber first, std::span<GlobalNumber> out) const override {
    own.elementNodes(first, out);
  }
  void nodePositions(GlobalNumber first, std::span<Point3> out) const override;
  void globalNodeNumbers(GlobalNumber first, std::span<GlobalNumber> out) const override;
  void globalElementNumbers(GlobalNumber first, std::span<GlobalNumber> out) const override;
  [[nodiscard]] bool hasGhostElements() const noexcept override { return ownedPart.has_value(); }
  void ghostElements(GlobalNumber first, std::span<std::uint8_t> out) const override;
  /// Of quadrilaterals and hexahedra only; the other cells' sizes are counted.
  [[nodiscard]] std::optional<StructuredLayout> layout() const override {
    if (whole.cellType() != StructuredMesh<D>::defaultCellType) {
      return std::nullopt;
    }
    return layoutOf(whole, part);
  }

 private:
  // Calls run(offset, length, global) for the runs of the piece's nodes first .. first +
  // count - 1 along the order's fast axis: nodes offset .. offset + length - 1 of the range are
  // the mesh's global .. global + length - 1, a run along that axis being one in the mesh too.
  template <typename Run>
  void forEachNodeRun(GlobalNumber first, std::size_t count, Run&& run) const;

  const StructuredMesh<D>& whole;
  StructuredBlock<D> part;
  // The elements of part that are the piece's own, the others ghosts; none when it marks none.
  std::optional<StructuredBlock<D>> ownedPart;
  // A mesh of the block's size in whole's order: its numbers are the piece's own.
  StructuredMesh<D> own;
};

extern template class StructuredPiece<2>;
extern template class StructuredPiece<3>;

}  // namespace rectmesh::io
