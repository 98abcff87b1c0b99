#pragma once

#include <cstdint>
#include <numeric>
#include <span>

#include <rectmesh/elements/point.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/boundary_faces.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/global_number.hpp>
#include <rectmesh/mesh/structured_grid.hpp>

namespace rectmesh::io {

/// What every writer reads, in blocks: a numbered mesh of quadrilaterals, where its nodes are and,
/// for the formats that hold them, its sides. A writer cannot tell a mesh described (GridSource)
/// from one stored (MeshDataSource): the same mesh gives the same file through either.
///
/// Blocks may be read from several threads at once; a source changes nothing when it is read.
/// Ranges are the caller's to keep within the counts (writers do); they are not checked here.
class MeshSource {
 public:
  MeshSource() = default;
  MeshSource(const MeshSource&) = delete;
  MeshSource(MeshSource&&) = delete;
  MeshSource& operator=(const MeshSource&) = delete;
  MeshSource& operator=(MeshSource&&) = delete;
  virtual ~MeshSource() = default;

  /// Element rows and elements in each row.
  [[nodiscard]] virtual std::int64_t rows() const noexcept = 0;
  [[nodiscard]] virtual std::int64_t columns() const noexcept = 0;
  [[nodiscard]] std::int64_t elementCount() const noexcept { return rows() * columns(); }
  /// The nodes' count; 0 for a mesh without elements.
  [[nodiscard]] virtual std::int64_t nodeCount() const noexcept = 0;

  /// The corners of elements first .. first + out.size() - 1 (numbers from 1), counter-clockwise
  /// from the lower left.
  virtual void elementNodes(GlobalNumber first, std::span<GlobalNodeArray> out) const = 0;
  /// The positions of nodes first .. first + out.size() - 1 (numbers from 1).
  virtual void nodePositions(GlobalNumber first, std::span<Point> out) const = 0;

  /// Whether the sides below can be read.
  [[nodiscard]] virtual bool hasSides() const noexcept = 0;
  /// A side's nodes, counter-clockwise around the domain (as BoundarySets holds them).
  [[nodiscard]] virtual std::int64_t sideNodeCount(Side side) const noexcept = 0;
  virtual void sideNodes(Side side, std::int64_t offset, std::span<GlobalNumber> out) const = 0;
  /// A side's edges, in the same direction, each with its element.
  [[nodiscard]] virtual std::int64_t sideEdgeCount(Side side) const noexcept = 0;
  virtual void sideEdges(Side side, std::int64_t offset, std::span<SideEdge> out) const = 0;

  /// Whether the source is a piece of a larger mesh (GridPiece), whose numbers of its nodes and
  /// elements in that mesh the two below give; when not, they are its own, 1 .. count, and a
  /// writer may count them itself.
  [[nodiscard]] virtual bool isPiece() const noexcept { return false; }
  /// The numbers a file gives nodes first .. first + out.size() - 1 (its node array): their own,
  /// or a piece's in the larger mesh.
  virtual void globalNodeNumbers(GlobalNumber first, std::span<GlobalNumber> out) const {
    std::iota(out.begin(), out.end(), first);
  }
  /// The same for elements (the element array).
  virtual void globalElementNumbers(GlobalNumber first, std::span<GlobalNumber> out) const {
    std::iota(out.begin(), out.end(), first);
  }

  /// The grid this source describes, when it is one: writers may then use its lines (each x and
  /// y once) instead of every node's position, for the same bytes.
  [[nodiscard]] virtual const StructuredGrid* grid() const noexcept { return nullptr; }
};

/// A StructuredGrid as a source: every block by closed form, sides always there.
class GridSource final : public MeshSource {
 public:
  /// Refers to grid, which must outlive the source.
  explicit GridSource(const StructuredGrid& grid) noexcept : described(grid) {}

  [[nodiscard]] std::int64_t rows() const noexcept override { return described.rows(); }
  [[nodiscard]] std::int64_t columns() const noexcept override { return described.columns(); }
  [[nodiscard]] std::int64_t nodeCount() const noexcept override { return described.nodeCount(); }
  void elementNodes(GlobalNumber first, std::span<GlobalNodeArray> out) const override;
  void nodePositions(GlobalNumber first, std::span<Point> out) const override;
  [[nodiscard]] bool hasSides() const noexcept override { return true; }
  [[nodiscard]] std::int64_t sideNodeCount(Side side) const noexcept override;
  void sideNodes(Side side, std::int64_t offset, std::span<GlobalNumber> out) const override;
  [[nodiscard]] std::int64_t sideEdgeCount(Side side) const noexcept override;
  void sideEdges(Side side, std::int64_t offset, std::span<SideEdge> out) const override;
  [[nodiscard]] const StructuredGrid* grid() const noexcept override { return &described; }

 private:
  const StructuredGrid& described;
};

/// A stored mesh with its positions and sets (MeshData) as a source. The data is checked for
/// format when the source is made (checkMeshData), so that a writer never reads outside it:
/// throws std::invalid_argument as checkMeshData does. Sides are there when data.boundary is and
/// format holds them (holdsSides): a VTU or legacy VTK source skips finding the sides' elements.
class MeshDataSource final : public MeshSource {
 public:
  /// Refers to what data refers to, which must outlive the source.
  MeshDataSource(const MeshData& data, Format format);

  [[nodiscard]] std::int64_t rows() const noexcept override { return stored.mesh.rows(); }
  [[nodiscard]] std::int64_t columns() const noexcept override { return stored.mesh.columns(); }
  [[nodiscard]] std::int64_t nodeCount() const noexcept override { return stored.mesh.nodeCount(); }
  void elementNodes(GlobalNumber first, std::span<GlobalNodeArray> out) const override;
  void nodePositions(GlobalNumber first, std::span<Point> out) const override;
  [[nodiscard]] bool hasSides() const noexcept override { return sides; }
  [[nodiscard]] std::int64_t sideNodeCount(Side side) const noexcept override;
  void sideNodes(Side side, std::int64_t offset, std::span<GlobalNumber> out) const override;
  [[nodiscard]] std::int64_t sideEdgeCount(Side side) const noexcept override;
  void sideEdges(Side side, std::int64_t offset, std::span<SideEdge> out) const override;

 private:
  MeshData stored;
  bool sides;
  // Each side edge's element, found once: the sets name nodes only.
  BoundaryFaces faces;
};

}  // namespace rectmesh::io
