#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <rectmesh/elements/point.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/structured_layout.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/boundary_faces.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/box_faces.hpp>
#include <rectmesh/mesh/global_number.hpp>
#include <rectmesh/mesh/structured_box.hpp>
#include <rectmesh/mesh/structured_grid.hpp>

namespace rectmesh::io {

/// What a source's cells are: four-node quadrilaterals in the plane z = 0, or eight-node
/// hexahedra.
enum class CellShape : std::uint8_t { Quadrilateral, Hexahedron };

/// 2 or 3.
[[nodiscard]] constexpr int dimensionOf(CellShape shape) noexcept {
  return shape == CellShape::Hexahedron ? 3 : 2;
}

/// Corners of a cell: 4 or 8.
[[nodiscard]] constexpr std::size_t cornersOf(CellShape shape) noexcept {
  return shape == CellShape::Hexahedron ? 8 : 4;
}

/// The sides of the domain: 4 (bottom, right, top, left) or 6 (those and back, front).
[[nodiscard]] constexpr std::size_t sidesOf(CellShape shape) noexcept {
  return shape == CellShape::Hexahedron ? 6 : 4;
}

/// Corners of a boundary face: 2 (an edge of a quadrilateral) or 4 (a quadrilateral of a
/// hexahedron).
[[nodiscard]] constexpr std::size_t faceCornersOf(CellShape shape) noexcept {
  return shape == CellShape::Hexahedron ? 4 : 2;
}

/// The name of side (from 0) of a source's sides: "bottom" (y low), "right" (x high), "top" (y
/// high), "left" (x low), then, of a box, "back" (z low) and "front" (z high). The first four
/// are the Side names in Side's order, and keep their meaning in every plane z = const.
[[nodiscard]] std::string_view sideNameOf(std::size_t side) noexcept;

/// The index of a rectangle's side or a box's face among a source's sides.
[[nodiscard]] constexpr std::size_t sideIndex(Side side) noexcept {
  return static_cast<std::size_t>(side);
}
[[nodiscard]] constexpr std::size_t sideIndex(Face face) noexcept {
  return static_cast<std::size_t>(face);
}

/// An element face on a side of the domain: an edge of a quadrilateral (nodes[0], nodes[1]),
/// counter-clockwise around the domain as Edge is, or a quadrilateral of a hexahedron (all four
/// nodes), counter-clockwise seen from outside, so that its normal points out of the box; with
/// its element and which of the element's faces it is, from 0: Abaqus's face label less one (for
/// a quadrilateral S1 = corners 1-2 .. S4 = corners 4-1, for a hexahedron S1 = 1-2-3-4, S2 =
/// 5-8-7-6, S3 = 1-5-6-2, S4 = 2-6-7-3, S5 = 3-7-8-4, S6 = 4-8-5-1).
struct SideFace {
  std::array<GlobalNumber, 4> nodes{};
  GlobalNumber element = 0;
  std::int32_t elementFace = 0;
  friend bool operator==(const SideFace&, const SideFace&) = default;
};

/// What every writer reads, in blocks: a numbered mesh of quadrilaterals or of hexahedra, where
/// its nodes are and, for the formats that hold them, its sides. A writer cannot tell a mesh
/// described (GridSource) from one stored (MeshDataSource): the same mesh gives the same file
/// through either.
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

  /// What the cells are.
  [[nodiscard]] virtual CellShape shape() const noexcept { return CellShape::Quadrilateral; }
  [[nodiscard]] int dimension() const noexcept { return dimensionOf(shape()); }
  [[nodiscard]] std::size_t corners() const noexcept { return cornersOf(shape()); }

  /// Element layers (along z), rows (along y) and elements in each row (along x); a mesh of
  /// quadrilaterals is one layer.
  [[nodiscard]] virtual std::int64_t layers() const noexcept { return 1; }
  [[nodiscard]] virtual std::int64_t rows() const noexcept = 0;
  [[nodiscard]] virtual std::int64_t columns() const noexcept = 0;
  [[nodiscard]] std::int64_t elementCount() const noexcept { return layers() * rows() * columns(); }
  /// The nodes' count; 0 for a mesh without elements.
  [[nodiscard]] virtual std::int64_t nodeCount() const noexcept = 0;

  /// The corners of elements first .. first + out.size() - 1 (numbers from 1): of a mesh of
  /// quadrilaterals counter-clockwise from the lower left, of hexahedra in HexCell's order. Each
  /// source gives the form of its shape (readElements picks it); the other throws
  /// std::logic_error.
  virtual void elementNodes(GlobalNumber first, std::span<GlobalNodeArray> out) const;
  virtual void hexahedronNodes(GlobalNumber first, std::span<HexNodeArray> out) const;

  /// The positions of nodes first .. first + out.size() - 1 (numbers from 1): in the plane for a
  /// mesh of quadrilaterals, in space for one of hexahedra. Each source gives the form of its
  /// shape (readPositions picks it); the other throws std::logic_error.
  virtual void nodePositions(GlobalNumber first, std::span<Point> out) const;
  virtual void nodePositionsInSpace(GlobalNumber first, std::span<Point3> out) const;

  /// Whether the sides below can be read.
  [[nodiscard]] virtual bool hasSides() const noexcept = 0;
  /// The domain's sides: sidesOf(shape()), numbered from 0 in the order of sideNameOf.
  [[nodiscard]] std::size_t sideCount() const noexcept { return sidesOf(shape()); }
  /// Corners of each SideFace: faceCornersOf(shape()).
  [[nodiscard]] std::size_t faceCorners() const noexcept { return faceCornersOf(shape()); }
  /// A side's nodes: counter-clockwise around the domain in 2-D (as BoundarySets holds them),
  /// in increasing number on a box.
  [[nodiscard]] virtual std::int64_t sideNodeCount(std::size_t side) const noexcept = 0;
  virtual void sideNodes(std::size_t side, std::int64_t offset,
                         std::span<GlobalNumber> out) const = 0;
  /// A side's element faces, each with its element: in 2-D in the direction of its nodes, on a
  /// box in increasing element number.
  [[nodiscard]] virtual std::int64_t sideFaceCount(std::size_t side) const noexcept = 0;
  virtual void sideFaces(std::size_t side, std::int64_t offset, std::span<SideFace> out) const = 0;

  /// Whether the source is a piece of a larger mesh (a MeshPiece), whose numbers of its nodes and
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

  /// The grid or the box this source describes, when it is one: writers may then use its lines
  /// (each x, y and z once) instead of every node's position, for the same bytes.
  [[nodiscard]] virtual const StructuredGrid* grid() const noexcept { return nullptr; }
  [[nodiscard]] virtual const StructuredBox* box() const noexcept { return nullptr; }

  /// Where the nodes of a described source (a grid, a box, a piece of either) lie and how it
  /// numbers them and its elements, in closed form, from which fileSize finds a file's size
  /// without formatting it; nothing for a stored mesh.
  [[nodiscard]] virtual std::optional<StructuredLayout> layout() const { return std::nullopt; }
};

/// Reads the corners of elements first .. first + count - 1 (numbers from 1) of source and calls
/// use with them as a span of std::array<GlobalNumber, N>, N the source's corners a cell: one
/// writer's code for either shape, compiled for each corner count.
template <typename Use>
void readElements(const MeshSource& source, GlobalNumber first, std::size_t count, Use&& use) {
  if (source.shape() == CellShape::Hexahedron) {
    std::vector<HexNodeArray> cells(count);
    source.hexahedronNodes(first, cells);
    use(std::span<const HexNodeArray>(cells));
    return;
  }
  std::vector<GlobalNodeArray> cells(count);
  source.elementNodes(first, cells);
  use(std::span<const GlobalNodeArray>(cells));
}

/// Reads the positions of nodes first .. first + count - 1 (numbers from 1) of source and calls
/// use with them as a span of Point (in the plane) or Point3 (in space), as readElements does
/// the corners; zOf gives either's z.
template <typename Use>
void readPositions(const MeshSource& source, GlobalNumber first, std::size_t count, Use&& use) {
  if (source.shape() == CellShape::Hexahedron) {
    std::vector<Point3> positions(count);
    source.nodePositionsInSpace(first, positions);
    use(std::span<const Point3>(positions));
    return;
  }
  std::vector<Point> positions(count);
  source.nodePositions(first, positions);
  use(std::span<const Point>(positions));
}

/// The z of a position: 0 in the plane.
[[nodiscard]] constexpr double zOf(const Point& /*point*/) noexcept { return 0.0; }
[[nodiscard]] constexpr double zOf(const Point3& point) noexcept { return point.z; }

/// A piece of a larger mesh (GridPiece, BoxPiece): a source without sides (the formats of pieces
/// hold none) whose globalNodeNumbers and globalElementNumbers give its numbers in that mesh.
class MeshPiece : public MeshSource {
 public:
  [[nodiscard]] bool hasSides() const noexcept final { return false; }
  [[nodiscard]] std::int64_t sideNodeCount(std::size_t /*side*/) const noexcept final { return 0; }
  void sideNodes(std::size_t /*side*/, std::int64_t /*offset*/,
                 std::span<GlobalNumber> /*out*/) const final {}
  [[nodiscard]] std::int64_t sideFaceCount(std::size_t /*side*/) const noexcept final { return 0; }
  void sideFaces(std::size_t /*side*/, std::int64_t /*offset*/,
                 std::span<SideFace> /*out*/) const final {}
  [[nodiscard]] bool isPiece() const noexcept final { return true; }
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
  [[nodiscard]] std::int64_t sideNodeCount(std::size_t side) const noexcept override;
  void sideNodes(std::size_t side, std::int64_t offset, std::span<GlobalNumber> out) const override;
  [[nodiscard]] std::int64_t sideFaceCount(std::size_t side) const noexcept override;
  void sideFaces(std::size_t side, std::int64_t offset, std::span<SideFace> out) const override;
  [[nodiscard]] const StructuredGrid* grid() const noexcept override { return &described; }
  [[nodiscard]] std::optional<StructuredLayout> layout() const override {
    return layoutOf(described, GridBlock{0, described.rows(), 0, described.columns()});
  }

 private:
  const StructuredGrid& described;
};

/// A StructuredBox as a source: hexahedra, every block by closed form, the six faces always there
/// as its sides (side k is Faces[k]).
class BoxSource final : public MeshSource {
 public:
  /// Refers to box, which must outlive the source.
  explicit BoxSource(const StructuredBox& box) noexcept : described(box) {}

  [[nodiscard]] CellShape shape() const noexcept override { return CellShape::Hexahedron; }
  [[nodiscard]] std::int64_t layers() const noexcept override { return described.layers(); }
  [[nodiscard]] std::int64_t rows() const noexcept override { return described.rows(); }
  [[nodiscard]] std::int64_t columns() const noexcept override { return described.columns(); }
  [[nodiscard]] std::int64_t nodeCount() const noexcept override { return described.nodeCount(); }
  void hexahedronNodes(GlobalNumber first, std::span<HexNodeArray> out) const override;
  void nodePositionsInSpace(GlobalNumber first, std::span<Point3> out) const override;
  [[nodiscard]] bool hasSides() const noexcept override { return true; }
  [[nodiscard]] std::int64_t sideNodeCount(std::size_t side) const noexcept override;
  void sideNodes(std::size_t side, std::int64_t offset, std::span<GlobalNumber> out) const override;
  [[nodiscard]] std::int64_t sideFaceCount(std::size_t side) const noexcept override;
  void sideFaces(std::size_t side, std::int64_t offset, std::span<SideFace> out) const override;
  [[nodiscard]] const StructuredBox* box() const noexcept override { return &described; }
  [[nodiscard]] std::optional<StructuredLayout> layout() const override {
    return layoutOf(described,
                    BoxBlock{0, described.layers(), 0, described.rows(), 0, described.columns()});
  }

 private:
  const StructuredBox& described;
};

/// A stored mesh of quadrilaterals with its positions and sets (MeshData) as a source. The data
/// is checked for format when the source is made (checkMeshData), so that a writer never reads
/// outside it: throws std::invalid_argument as checkMeshData does. Sides are there when
/// data.boundary is and format holds them (holdsSides): a VTU or legacy VTK source skips finding
/// the sides' elements.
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
  [[nodiscard]] std::int64_t sideNodeCount(std::size_t side) const noexcept override;
  void sideNodes(std::size_t side, std::int64_t offset, std::span<GlobalNumber> out) const override;
  [[nodiscard]] std::int64_t sideFaceCount(std::size_t side) const noexcept override;
  void sideFaces(std::size_t side, std::int64_t offset, std::span<SideFace> out) const override;

 private:
  MeshData stored;
  bool sides;
  // Each side edge's element, found once: the sets name nodes only.
  BoundaryFaces faces;
};

/// Throws std::length_error, naming the format and the limit, when source's mesh is beyond what
/// format holds (requireWithinLimits of its size).
void requireWithinLimits(Format format, const MeshSource& source);

}  // namespace rectmesh::io
