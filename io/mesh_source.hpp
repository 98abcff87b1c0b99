#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <rectmesh/elements/cell_type.hpp>
#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/elements/point.hpp>
#include <rectmesh/io/mesh_data.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

namespace rectmesh::io {

struct StructuredLayout;

/// The name of side (from 0) of a source's sides, sideName of AllSides[side]: "bottom" (y low),
/// "right" (x high), "top" (y high), "left" (x low), then, of a box, "back" (z low) and "front"
/// (z high).
[[nodiscard]] std::string_view sideNameOf(std::size_t side) noexcept;

/// The index of a side among a source's sides.
[[nodiscard]] constexpr std::size_t sideIndex(Side side) noexcept {
  return static_cast<std::size_t>(side);
}

/// What every writer reads, in blocks: a numbered mesh of quadrilaterals or of hexahedra, where
/// its nodes are and, for the formats that hold them, its sides. A writer cannot tell a mesh
/// described (StructuredSource) from one stored (MeshDataSource): the same mesh gives the same file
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

  /// What the cells are, and so (cellInfo) their nodes, the formats' codes and their faces.
  [[nodiscard]] virtual CellType cellType() const noexcept = 0;
  [[nodiscard]] const CellInfo& cell() const noexcept { return cellInfo(cellType()); }
  /// 2 or 3.
  [[nodiscard]] int dimension() const noexcept { return cell().dimension; }
  /// Nodes of each element.
  [[nodiscard]] std::size_t nodesPerElement() const noexcept { return cell().nodes; }

  /// Element layers (along z), rows (along y) and columns (along x) of the grid boxes the cells
  /// fill; a mesh of the plane is one layer.
  [[nodiscard]] virtual std::int64_t layers() const noexcept { return 1; }
  [[nodiscard]] virtual std::int64_t rows() const noexcept = 0;
  [[nodiscard]] virtual std::int64_t columns() const noexcept = 0;
  [[nodiscard]] std::int64_t elementCount() const noexcept {
    return layers() * rows() * columns() * cellsPerGridBox(cellType());
  }
  /// The nodes' count; 0 for a mesh without elements.
  [[nodiscard]] virtual std::int64_t nodeCount() const noexcept = 0;

  /// The nodes of elements first .. first + out.size() / nodesPerElement() - 1 (numbers from
  /// 1), nodesPerElement() of them an element in CellInfo's order (readElements hands them on as
  /// rows).
  virtual void elementNodes(GlobalNumber first, std::span<GlobalNumber> out) const = 0;

  /// The positions of nodes first .. first + out.size() - 1 (numbers from 1), z = 0 in the
  /// plane.
  virtual void nodePositions(GlobalNumber first, std::span<Point3> out) const = 0;

  /// Whether the sides below can be read.
  [[nodiscard]] virtual bool hasSides() const noexcept = 0;
  /// The domain's sides: 2 × dimension(), numbered from 0 in the order of Side.
  [[nodiscard]] std::size_t sideCount() const noexcept { return sidesOf(dimension()).size(); }
  /// Nodes of each SideFace: the cell's faceNodeCount.
  [[nodiscard]] std::size_t nodesPerFace() const noexcept { return cell().faceNodeCount; }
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

  /// Whether the source marks some of its elements as ghosts, copies of cells another piece owns
  /// (a piece grown by ghost layers): a VTU then holds the vtkGhostType array ghostElements
  /// gives. A source without them writes no such array.
  [[nodiscard]] virtual bool hasGhostElements() const noexcept { return false; }
  /// For elements first .. first + out.size() - 1: 1 for a ghost (VTK's DUPLICATECELL), 0 for
  /// an element of the source's own.
  virtual void ghostElements(GlobalNumber /*first*/, std::span<std::uint8_t> out) const {
    std::fill(out.begin(), out.end(), std::uint8_t{0});
  }

  /// The structured mesh of D dimensions this source describes, when it is one: writers may
  /// then use its lines (each x, y and z once) instead of every node's position, for the same
  /// bytes.
  template <std::size_t D>
  [[nodiscard]] const StructuredMesh<D>* structured() const noexcept {
    const Described mesh = described();
    const auto* const found = std::get_if<const StructuredMesh<D>*>(&mesh);
    return found == nullptr ? nullptr : *found;
  }

  /// Where the nodes of a described source (a grid, a box, a piece of either) lie and how it
  /// numbers them and its elements, in closed form, from which fileSize finds a file's size
  /// without formatting it; nothing for a stored mesh.
  /// (The layout's type is the library's own, as are the size functions that read it.)
  [[nodiscard]] virtual std::optional<StructuredLayout> layout() const;

 protected:
  /// The mesh described, or none.
  using Described =
      std::variant<std::monostate, const StructuredMesh<2>*, const StructuredMesh<3>*>;
  [[nodiscard]] virtual Described described() const noexcept { return {}; }
};

/// The nodes of count elements, N of them each, as rows: cells[k] is element k's, a
/// std::span<const GlobalNumber, N>, so that a writer's loops over a cell's nodes have a length
/// known when compiled.
template <std::size_t N>
class CellRows {
 public:
  explicit CellRows(std::span<const GlobalNumber> numbers) noexcept : all(numbers) {}

  [[nodiscard]] std::size_t size() const noexcept { return all.size() / N; }
  [[nodiscard]] std::span<const GlobalNumber, N> operator[](std::size_t k) const noexcept {
    return all.subspan(k * N).template first<N>();
  }

  class Iterator {
   public:
    Iterator(std::span<const GlobalNumber> numbers, std::size_t at) noexcept
        : all(numbers), row(at) {}
    std::span<const GlobalNumber, N> operator*() const noexcept {
      return all.subspan(row * N).template first<N>();
    }
    Iterator& operator++() noexcept {
      ++row;
      return *this;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) noexcept { return a.row == b.row; }

   private:
    std::span<const GlobalNumber> all;
    std::size_t row;
  };
  [[nodiscard]] Iterator begin() const noexcept { return {all, 0}; }
  [[nodiscard]] Iterator end() const noexcept { return {all, size()}; }

 private:
  std::span<const GlobalNumber> all;
};

/// Reads the nodes of elements first .. first + count - 1 (numbers from 1) of source and calls
/// use with them as CellRows<N>, N the source's nodes a cell: one writer's code for every cell
/// type, compiled for each node count.
template <typename Use>
void readElements(const MeshSource& source, GlobalNumber first, std::size_t count, Use&& use) {
  const std::size_t nodes = source.nodesPerElement();
  std::vector<GlobalNumber> numbers(count * nodes);
  source.elementNodes(first, numbers);
  withCellCount<&CellInfo::nodes>(nodes, [&]<std::size_t N>() { use(CellRows<N>(numbers)); });
}

/// Reads the positions of nodes first .. first + count - 1 (numbers from 1) of source and calls
/// use with them as a span of Point3 (z = 0 in the plane).
template <typename Use>
void readPositions(const MeshSource& source, GlobalNumber first, std::size_t count, Use&& use) {
  std::vector<Point3> positions(count);
  source.nodePositions(first, positions);
  use(std::span<const Point3>(positions));
}

/// A piece of a larger mesh (StructuredPiece): a source without sides (the formats of pieces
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

/// A StructuredMesh as a source: every block by closed form, its sides always there.
template <std::size_t D>
class StructuredSource final : public MeshSource {
 public:
  /// Refers to mesh, which must outlive the source.
  explicit StructuredSource(const StructuredMesh<D>& mesh) noexcept : whole(mesh) {}

  [[nodiscard]] CellType cellType() const noexcept override { return whole.cellType(); }
  [[nodiscard]] std::int64_t layers() const noexcept override { return whole.layers(); }
  [[nodiscard]] std::int64_t rows() const noexcept override { return whole.rows(); }
  [[nodiscard]] std::int64_t columns() const noexcept override { return whole.columns(); }
  [[nodiscard]] std::int64_t nodeCount() const noexcept override { return whole.nodeCount(); }
  void elementNodes(GlobalNumber first, std::span<GlobalNumber> out) const override {
    whole.elementNodes(first, out);
  }
  void nodePositions(GlobalNumber first, std::span<Point3> out) const override {
    whole.nodePositions(first, out);
  }
  [[nodiscard]] bool hasSides() const noexcept override { return true; }
  [[nodiscard]] std::int64_t sideNodeCount(std::size_t side) const noexcept override {
    return whole.sideNodeCount(AllSides.at(side));
  }
  void sideNodes(std::size_t side, std::int64_t offset,
                 std::span<GlobalNumber> out) const override {
    whole.sideNodes(AllSides.at(side), offset, out);
  }
  [[nodiscard]] std::int64_t sideFaceCount(std::size_t side) const noexcept override {
    return whole.sideFaceCount(AllSides.at(side));
  }
  void sideFaces(std::size_t side, std::int64_t offset, std::span<SideFace> out) const override {
    whole.sideFaces(AllSides.at(side), offset, out);
  }
  /// Of quadrilaterals and hexahedra only: the closed forms of the text formats' sizes count
  /// their corners; the other cells' sizes are counted by formatting them.
  [[nodiscard]] std::optional<StructuredLayout> layout() const override;

 private:
  // Writers print a described mesh's positions from its lines, which are every node's own
  // coordinates unless second-order cells put nodes at midpoints between them.
  [[nodiscard]] Described described() const noexcept override {
    if (cellInfo(whole.cellType()).order != 1) {
      return {};
    }
    return &whole;
  }

  const StructuredMesh<D>& whole;
};

/// A stored mesh of D dimensions (MeshData<D>) as a source: the same mesh gives the same file as
/// its StructuredSource. The data is checked for format when the source is made (checkMeshData),
/// so that a writer never reads outside it: throws std::invalid_argument as checkMeshData does.
/// A box's faces are always there (its picture draws them), taken from its structure (side k is
/// AllSides[k]) as MeshData says: each face's nodes gathered once here, its quadrilaterals read
/// from the cells as they are asked for. A rectangle's sides are there when data.boundary is and
/// format holds them (holdsSides): the caller's edges, each with the border element the check
/// found it on.
template <std::size_t D>
class MeshDataSource final : public MeshSource {
 public:
  /// Refers to what data refers to, which must outlive the source.
  MeshDataSource(const MeshData<D>& data, Format format);

  [[nodiscard]] CellType cellType() const noexcept override {
    return D == 2 ? CellType::Quad : CellType::Hexahedron;
  }
  [[nodiscard]] std::int64_t layers() const noexcept override {
    return D == 2 ? 1 : stored.shape.back();
  }
  [[nodiscard]] std::int64_t rows() const noexcept override { return stored.shape[1]; }
  [[nodiscard]] std::int64_t columns() const noexcept override { return stored.shape[0]; }
  [[nodiscard]] std::int64_t nodeCount() const noexcept override { return stored.nodeCount(); }
  void elementNodes(GlobalNumber first, std::span<GlobalNumber> out) const override;
  void nodePositions(GlobalNumber first, std::span<Point3> out) const override;
  [[nodiscard]] bool hasSides() const noexcept override { return sides; }
  [[nodiscard]] std::int64_t sideNodeCount(std::size_t side) const noexcept override;
  void sideNodes(std::size_t side, std::int64_t offset, std::span<GlobalNumber> out) const override;
  [[nodiscard]] std::int64_t sideFaceCount(std::size_t side) const noexcept override;
  void sideFaces(std::size_t side, std::int64_t offset, std::span<SideFace> out) const override;

 private:
  // The element (from 0) of a side's face at offset.
  [[nodiscard]] std::int64_t elementOf(std::size_t side, std::int64_t offset) const noexcept;

  MeshData<D> stored;
  bool sides;
  // A box's faces' nodes, gathered once.
  std::array<std::vector<NodeNumber>, 2 * D> faceNodes;
};

template <std::size_t D>
MeshDataSource(const MeshData<D>&, Format) -> MeshDataSource<D>;

extern template class StructuredSource<2>;
extern template class StructuredSource<3>;
extern template class MeshDataSource<2>;
extern template class MeshDataSource<3>;

/// Throws std::length_error, naming the format and the limit, when source's mesh is beyond what
/// format holds (requireWithinLimits of its size).
void requireWithinLimits(Format format, const MeshSource& source);

}  // namespace rectmesh::io
