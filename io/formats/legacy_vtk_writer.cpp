/*
 * Lays a mesh out as one legacy VTK file: text headers with five arrays between them (points,
 * cells, cell types, node numbers, element numbers), each cut into blocks. The plan pairs every
 * array with two callbacks, one that fills a block from its range and one that gives the bytes of
 * the whole array, and both must count the same bytes. A block depends only on its range and the
 * mesh, not on another block. The size query and the writer build the same plan after the same
 * limit check, which is what lets numbers be narrowed to 32 bits.
 */
#include <rectmesh/io/formats/legacy_vtk_writer.hpp>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <rectmesh/io/pipeline/block_lines.hpp>
#include <rectmesh/io/pipeline/block_plan.hpp>
#include <rectmesh/io/pipeline/byte_order.hpp>

#include <rectmesh/io/formats/text_sizes.hpp>
#include <rectmesh/io/formats/writer_sizes.hpp>

namespace rectmesh::io {

namespace {

// Binary records a block: a few hundred KiB whatever their size.
constexpr std::uint64_t binaryItemsPerBlock = 16384;

// Holds the mesh's counts and cell type, so that headers, sizes and blocks all come from the same
// values. The plan's callbacks capture this object's address, so it must stay alive and in place
// until the plan has been used.
class LegacyVtk {
 public:
  LegacyVtk(const MeshSource& mesh, bool binaryData)
      : source(mesh),
        binary(binaryData),
        nodes(static_cast<std::uint64_t>(mesh.nodeCount())),
        elements(static_cast<std::uint64_t>(mesh.elementCount())),
        corners(mesh.nodesPerElement()),
        type(mesh.cell().vtkType),
        typeLine(std::to_string(type) + "\n") {}

  [[nodiscard]] BlockPlan plan() const {
    BlockPlan plan;
    // Version 3.0: the file uses nothing of a later version (the classic CELLS layout of a
    // count, then the size with each cell's length; 5.1 would need OFFSETS and CONNECTIVITY),
    // and some finite element readers take no other header. VTK 8 and 9 read it as they read 4.2.
    plan.text("# vtk DataFile Version 3.0\n" + titleOf(source) + (binary ? "\nBINARY" : "\nASCII") +
              "\nDATASET UNSTRUCTURED_GRID\nPOINTS " + std::to_string(nodes) + " double\n");
    // A callback's first counts items from 0, while the mesh numbers its nodes and elements from
    // 1, so the fillers that need a number add 1.
    plan.items(
        nodes, perBlock(),
        [this](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
          points(first, count, out);
        },
        [this] { return pointsBytes(); });
    // The header starts with the line end that closes the binary array before it. The second
    // number counts the integers in the list, each cell's length included: 2 quads give (4 + 1) *
    // 2 = 10.
    plan.text(arrayEnd() + "CELLS " + std::to_string(elements) + " " +
              std::to_string((corners + 1) * elements) + "\n");
    plan.items(
        elements, perBlock(),
        [this](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
          cells(first, count, out);
        },
        [this] { return cellsBytes(); });
    plan.text(arrayEnd() + "CELL_TYPES " + std::to_string(elements) + "\n");
    // All cells share one type, so a block needs its count but not its place.
    plan.items(
        elements, perBlock(),
        [this](std::uint64_t /*first*/, std::uint64_t count, BlockBuffer& out) {
          types(count, out);
        },
        [this] {
          return FileSize{elements * (binary ? sizeof(std::int32_t) : typeLine.size()), true};
        });
    plan.text(arrayEnd() + "POINT_DATA " + std::to_string(nodes) + "\n" + scalarsHeader("node"));
    plan.items(
        nodes, perBlock(),
        [this](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
          numbers(first, count, out);
        },
        [this] { return numbersBytes(nodes); });
    plan.text(arrayEnd() + "CELL_DATA " + std::to_string(elements) + "\n" +
              scalarsHeader("element"));
    plan.items(
        elements, perBlock(),
        [this](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
          numbers(first, count, out);
        },
        [this] { return numbersBytes(elements); });
    // No header follows the last array, so its closing line end is added here.
    plan.text(arrayEnd());
    return plan;
  }

 private:
  [[nodiscard]] std::uint64_t perBlock() const noexcept {
    return binary ? binaryItemsPerBlock : TextItemsPerBlock;
  }

  // A binary point takes 24 bytes, so 4 points take 96. Text lines vary with the coordinates, and
  // their total must match what putPointLines writes.
  [[nodiscard]] std::optional<FileSize> pointsBytes() const {
    if (binary) {
      return FileSize{nodes * 3 * sizeof(double), true};
    }
    return detail::exactly(detail::pointLinesBytes(source, CoordinatesLine));
  }

  // "C n1 n2 ..." with its line end, or C and the corners as int32s.
  [[nodiscard]] std::optional<FileSize> cellsBytes() const {
    if (binary) {
      return FileSize{elements * (corners + 1) * sizeof(std::int32_t), true};
    }
    // Besides the corners' digits, a line holds the digits of the count, a space before each
    // corner and a line end: 1 + 4 + 1 = 6 bytes for a quad, 2 + 27 + 1 = 30 for a cell of 27
    // nodes.
    return detail::exactly(detail::cornerDigits(source, 1),
                           elements * (std::to_string(corners).size() + corners + 1));
  }

  // 1 .. count, a line each or an int32 each.
  [[nodiscard]] std::optional<FileSize> numbersBytes(std::uint64_t count) const {
    if (binary) {
      return FileSize{count * sizeof(std::int32_t), true};
    }
    // The digits of all the numbers and one line end each: for 12 items, 9 + 6 digits and 12 line
    // ends make 27 bytes.
    return FileSize{detail::digitsOfRun(1, count) + count, true};
  }

  // Binary arrays end with a line end of their own, as VTK's own writer puts it.
  [[nodiscard]] std::string arrayEnd() const { return binary ? "\n" : ""; }

  static std::string scalarsHeader(const char* name) {
    return std::string("SCALARS ") + name + " int 1\nLOOKUP_TABLE default\n";
  }

  void points(std::uint64_t first, std::uint64_t count, BlockBuffer& out) const {
    if (!binary) {
      putPointLines(out, source, static_cast<GlobalNumber>(first) + 1, count);
      return;
    }
    // A full block of 16384 points reserves 393216 bytes, 384 KiB.
    char* record = out.reserve(count * 3 * sizeof(double));
    readPositions(source, static_cast<GlobalNumber>(first) + 1, count, [record](auto points) {
      // Writing restarts at record whenever the callback runs, so the whole run must arrive in a
      // single call.
      char* at = record;
      for (const auto& point : points) {
        const std::array<double, 3> xyz{point.x, point.y, point.z};
        std::memcpy(at, xyz.data(), sizeof(xyz));
        at += sizeof(xyz);
      }
    });
    // The values are copied in the machine's own order and converted together, which has to happen
    // before the commit.
    bigEndianInPlace<double>(record, count * 3);
    out.commit(count * 3 * sizeof(double));
  }

  // Each cell its corner count, then its corners.
  void cells(std::uint64_t first, std::uint64_t count, BlockBuffer& out) const {
    const auto length = static_cast<std::int32_t>(corners);
    if (binary) {
      const std::uint64_t bytes = count * (corners + 1) * sizeof(std::int32_t);
      char* record = out.reserve(bytes);
      readElements(source, static_cast<GlobalNumber>(first) + 1, count,
                   [record, length](auto cells) {
                     char* at = record;
                     for (const auto& cell : cells) {
                       std::memcpy(at, &length, sizeof(length));
                       at += sizeof(std::int32_t);
                       for (const GlobalNumber node : cell) {
                         // The file counts points from 0: a quad of nodes 1, 2, 7, 6 is stored as
                         // 4, 0, 1, 6, 5, in 20 bytes. The limit check made beforehand keeps the
                         // cast from losing digits.
                         const auto corner = static_cast<std::int32_t>(node - 1);
                         std::memcpy(at, &corner, sizeof(corner));
                         at += sizeof(std::int32_t);
                       }
                     }
                   });
      bigEndianInPlace<std::int32_t>(record, count * (corners + 1));
      out.commit(bytes);
      return;
    }
    // 3, 4, 8, 9, 27: the count of a cell's nodes in decimal.
    const std::string prefix = std::to_string(length);
    readElements(source, static_cast<GlobalNumber>(first) + 1, count, [&](auto cells) {
      for (const auto& cell : cells) {
        out.text(prefix);
        for (const GlobalNumber node : cell) {
          out.character(' ');
          out.integer(node - 1);
        }
        out.character('\n');
      }
    });
  }

  void types(std::uint64_t count, BlockBuffer& out) const {
    if (binary) {
      char* record = out.reserve(count * sizeof(std::int32_t));
      for (std::uint64_t k = 0; k < count; ++k) {
        // type is an int32_t, so each copy fills exactly the four bytes of its slot.
        std::memcpy(record + k * sizeof(std::int32_t), &type, sizeof(type));
      }
      bigEndianInPlace<std::int32_t>(record, count);
      out.commit(count * sizeof(std::int32_t));
      return;
    }
    for (std::uint64_t k = 0; k < count; ++k) {
      out.text(typeLine);
    }
  }

  // Node k is point k - 1 and element k is cell k - 1: the arrays are 1 .. count.
  void numbers(std::uint64_t first, std::uint64_t count, BlockBuffer& out) const {
    if (binary) {
      char* record = out.reserve(count * sizeof(std::int32_t));
      for (std::uint64_t k = 0; k < count; ++k) {
        // A block with first 4 and count 3 holds 5, 6, 7, the same numbers as the text loop below.
        const auto number = static_cast<std::int32_t>(first + k + 1);
        std::memcpy(record + k * sizeof(std::int32_t), &number, sizeof(number));
      }
      bigEndianInPlace<std::int32_t>(record, count);
      out.commit(count * sizeof(std::int32_t));
      return;
    }
    for (std::uint64_t k = first + 1; k <= first + count; ++k) {
      out.integer(k);
      out.character('\n');
    }
  }

  // Held by reference: the mesh must outlive this object and the plans made from it.
  const MeshSource& source;
  bool binary;
  std::uint64_t nodes;
  std::uint64_t elements;
  std::uint64_t corners;
  // Must stay declared before typeLine, whose initializer reads it, since members are initialized
  // in order of declaration.
  std::int32_t type;
  std::string typeLine;
};

}  // namespace

FileSize detail::legacyVtkSize(const MeshSource& source, bool binary) {
  requireWithinLimits(Format::Vtk, source);
  // The temporary lives until the end of the full expression, so the callbacks' pointer to it
  // still holds while size() runs.
  return LegacyVtk(source, binary).plan().size();
}

void writeLegacyVtk(BlockSink& sink, const MeshSource& source, const WriteOptions& options,
                    FilePart part) {
  // Comes before anything reaches the sink, so a mesh that is too large leaves no partial output.
  requireWithinLimits(Format::Vtk, source);
  // A named object, declared before the plan, because the plan's callbacks point to it while
  // write() runs.
  const LegacyVtk file(source, options.binary);
  BlockPlan plan = file.plan();
  plan.write(sink, options, part);
}

}  // namespace rectmesh::io
