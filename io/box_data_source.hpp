#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/io/box_mesh_data.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/mesh/global_number.hpp>

namespace rectmesh::io {

/// A stored box of hexahedra (BoxMeshData) as a source, for writeMesh's BlockSink form: the same
/// box gives the same file as its StructuredSource. The data is checked when the source is made
/// (checkBoxMeshData), so that a writer never reads outside it: throws std::invalid_argument as
/// the check does. Its six faces are the box's sides (side k is AllSides[k]), taken from the
/// structure as BoxMeshData says; each face's nodes are gathered once here, the quadrilaterals
/// read from the cells as they are asked for.
class BoxMeshDataSource final : public MeshSource {
 public:
  /// Refers to what data refers to, which must outlive the source.
  explicit BoxMeshDataSource(const BoxMeshData& data);

  [[nodiscard]] CellType cellType() const noexcept override { return CellType::Hexahedron; }
  [[nodiscard]] std::int64_t layers() const noexcept override { return stored.layers; }
  [[nodiscard]] std::int64_t rows() const noexcept override { return stored.rows; }
  [[nodiscard]] std::int64_t columns() const noexcept override { return stored.columns; }
  [[nodiscard]] std::int64_t nodeCount() const noexcept override { return stored.nodeCount(); }
  void elementNodes(GlobalNumber first, std::span<GlobalNumber> out) const override;
  void nodePositions(GlobalNumber first, std::span<Point3> out) const override;
  [[nodiscard]] bool hasSides() const noexcept override { return true; }
  [[nodiscard]] std::int64_t sideNodeCount(std::size_t side) const noexcept override;
  void sideNodes(std::size_t side, std::int64_t offset, std::span<GlobalNumber> out) const override;
  [[nodiscard]] std::int64_t sideFaceCount(std::size_t side) const noexcept override;
  void sideFaces(std::size_t side, std::int64_t offset, std::span<SideFace> out) const override;

 private:
  // The element (from 0) of a side's quadrilateral at offset.
  [[nodiscard]] std::int64_t elementOf(std::size_t side, std::int64_t offset) const noexcept;

  BoxMeshData stored;
  std::array<std::vector<NodeNumber>, 6> faceNodes;
};

}  // namespace rectmesh::io
