/*
 * Lays out a mesh as a legacy VTK unstructured grid, in ASCII or big-endian binary. A plan
 * alternates header text with item ranges, and a callback for each range fills a buffer with one
 * block of points, cells, cell types or numbers. The callbacks reach the mesh through the writer
 * object, so both must stay alive until the plan has been written. The counts in the headers must
 * match what the callbacks emit.
 */
#include <rectmesh/io/legacy_vtk_writer.hpp>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <rectmesh/io/big_endian.hpp>
#include <rectmesh/io/block_lines.hpp>
#include <rectmesh/io/block_plan.hpp>

namespace rectmesh::io {

namespace {

// VTK's cell type number for a four-node quadrilateral. The ASCII branch of types writes the same
// number as literal text, so the two must change together.
constexpr std::int32_t vtkQuad = 9;
// Binary records a block: a few hundred KiB whatever their size.
constexpr std::uint64_t binaryItemsPerBlock = 16384;

class LegacyVtk {
 public:
  LegacyVtk(const MeshSource& mesh, bool binaryData)
      : source(mesh),
        binary(binaryData),
        nodes(static_cast<std::uint64_t>(mesh.nodeCount())),
        elements(static_cast<std::uint64_t>(mesh.elementCount())) {}

  [[nodiscard]] BlockPlan plan() const {
    BlockPlan plan;
    // Version 3.0: the file uses nothing of a later version (the classic CELLS layout of a
    // count, then the size with each cell's length; 5.1 would need OFFSETS and CONNECTIVITY),
    // and some finite element readers take no other header. VTK 8 and 9 read it as they read 4.2.
    plan.text("# vtk DataFile Version 3.0\n" + titleOf(source) + (binary ? "\nBINARY" : "\nASCII") +
              "\nDATASET UNSTRUCTURED_GRID\nPOINTS " + std::to_string(nodes) + " double\n");
    plan.items(nodes, perBlock(),
               [this](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
                 points(first, count, out);
               });
    // The second number is the total of integers in the section: a quad takes its corner count and
    // four nodes, so 2 elements give CELLS 2 10.
    plan.text(arrayEnd() + "CELLS " + std::to_string(elements) + " " +
              std::to_string(5 * elements) + "\n");
    plan.items(elements, perBlock(),
               [this](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
                 cells(first, count, out);
               });
    plan.text(arrayEnd() + "CELL_TYPES " + std::to_string(elements) + "\n");
    plan.items(elements, perBlock(),
               [this](std::uint64_t /*first*/, std::uint64_t count, BlockBuffer& out) {
                 types(count, out);
               });
    plan.text(arrayEnd() + "POINT_DATA " + std::to_string(nodes) + "\n" + scalarsHeader("node"));
    plan.items(nodes, perBlock(),
               [this](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
                 numbers(first, count, out);
               });
    plan.text(arrayEnd() + "CELL_DATA " + std::to_string(elements) + "\n" +
              scalarsHeader("element"));
    plan.items(elements, perBlock(),
               [this](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
                 numbers(first, count, out);
               });
    plan.text(arrayEnd());
    return plan;
  }

 private:
  [[nodiscard]] std::uint64_t perBlock() const noexcept {
    return binary ? binaryItemsPerBlock : TextItemsPerBlock;
  }

  // Binary arrays end with a line end of their own, as VTK's own writer puts it.
  [[nodiscard]] std::string arrayEnd() const { return binary ? "\n" : ""; }

  // The declared int with 1 component is the 32-bit value that numbers stores for each item in
  // binary.
  static std::string scalarsHeader(const char* name) {
    return std::string("SCALARS ") + name + " int 1\nLOOKUP_TABLE default\n";
  }

  // first counts from 0 while the source numbers nodes from 1, hence the + 1. A binary point is
  // three doubles, 24 bytes, so a full block of 16384 takes 393216 bytes.
  void points(std::uint64_t first, std::uint64_t count, BlockBuffer& out) const {
    if (!binary) {
      putPointLines(out, source, static_cast<GlobalNumber>(first) + 1, count);
      return;
    }
    std::vector<Point> positions(count);
    source.nodePositions(static_cast<GlobalNumber>(first) + 1, positions);
    char* record = out.reserve(count * 3 * sizeof(double));
    for (const Point& point : positions) {
      storeBigEndian(record, point.x);
      storeBigEndian(record + sizeof(double), point.y);
      // VTK points have three coordinates even for a planar mesh, so z is written as 0.
      storeBigEndian(record + 2 * sizeof(double), 0.0);
      record += 3 * sizeof(double);
    }
    out.commit(count * 3 * sizeof(double));
  }

  // A cell is its corner count followed by its node numbers lowered by one, because VTK counts
  // points from 0: nodes 1, 2, 5, 4 become 4 0 1 4 3.
  void cells(std::uint64_t first, std::uint64_t count, BlockBuffer& out) const {
    std::vector<GlobalNodeArray> corners(count);
    source.elementNodes(static_cast<GlobalNumber>(first) + 1, corners);
    if (binary) {
      char* record = out.reserve(count * 5 * sizeof(std::int32_t));
      for (const GlobalNodeArray& cell : corners) {
        storeBigEndian(record, std::int32_t{4});
        record += sizeof(std::int32_t);
        for (const GlobalNumber node : cell) {
          // The narrowing keeps the value only while node - 1 fits in 32 bits, the width of the
          // binary integers here.
          storeBigEndian(record, static_cast<std::int32_t>(node - 1));
          record += sizeof(std::int32_t);
        }
      }
      out.commit(count * 5 * sizeof(std::int32_t));
      return;
    }
    for (const GlobalNodeArray& cell : corners) {
      out.character('4');
      for (const GlobalNumber node : cell) {
        out.character(' ');
        out.integer(node - 1);
      }
      out.character('\n');
    }
  }

  // Every cell has the same type, so only the block's length matters and the plan's callback
  // ignores first.
  void types(std::uint64_t count, BlockBuffer& out) const {
    if (binary) {
      char* record = out.reserve(count * sizeof(std::int32_t));
      for (std::uint64_t k = 0; k < count; ++k) {
        storeBigEndian(record + k * sizeof(std::int32_t), vtkQuad);
      }
      out.commit(count * sizeof(std::int32_t));
      return;
    }
    for (std::uint64_t k = 0; k < count; ++k) {
      out.text("9\n");
    }
  }

  // Node k is point k - 1 and element k is cell k - 1: the arrays are 1 .. count.
  void numbers(std::uint64_t first, std::uint64_t count, BlockBuffer& out) const {
    // Both branches start at first + 1: a block with first 100 and count 3 gives 101, 102, 103.
    if (binary) {
      char* record = out.reserve(count * sizeof(std::int32_t));
      for (std::uint64_t k = 0; k < count; ++k) {
        storeBigEndian(record + k * sizeof(std::int32_t), static_cast<std::int32_t>(first + k + 1));
      }
      out.commit(count * sizeof(std::int32_t));
      return;
    }
    for (std::uint64_t k = first + 1; k <= first + count; ++k) {
      out.integer(k);
      out.character('\n');
    }
  }

  const MeshSource& source;
  bool binary;
  std::uint64_t nodes;
  std::uint64_t elements;
};

}  // namespace

// The limits check comes first, so a mesh it refuses sends nothing to sink. file must outlive
// plan.write, since the plan's callbacks hold a pointer to it.
void writeLegacyVtk(BlockSink& sink, const MeshSource& source, const WriteOptions& options) {
  requireWithinLimits(Format::Vtk, source.rows(), source.columns());
  const LegacyVtk file(source, options.binary);
  BlockPlan plan = file.plan();
  plan.write(sink, options);
}

// Wraps the caller's data and stream in local adapters, which live until the overload above has
// finished writing.
void writeLegacyVtk(std::ostream& out, const MeshData& data, const WriteOptions& options) {
  const MeshDataSource source(data, Format::Vtk);
  StreamSink sink(out, "vtk");
  writeLegacyVtk(sink, source, options);
}

}  // namespace rectmesh::io
