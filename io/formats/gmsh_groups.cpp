/*
 * Puts nodes, cells and side faces into a block buffer as Gmsh text lines or little-endian binary
 * records, and works out how many bytes each run takes. Callers pass offsets from 0, while the
 * tags written start at 1. Cells take the first tags and side faces go on from there, side after
 * side, so the face writer and its size function share tagBeforeSide. Each function that puts
 * items has a counterpart that counts their bytes, and the two must change together or the sizes
 * no longer match the output.
 */
#include <rectmesh/io/formats/gmsh_groups.hpp>

#include <cstddef>
#include <span>
#include <vector>

#include <rectmesh/io/pipeline/block_lines.hpp>
#include <rectmesh/io/pipeline/byte_order.hpp>

#include <rectmesh/io/formats/text_sizes.hpp>

namespace rectmesh::io::gmsh {

namespace {

// Gmsh's size_t of a file whose data size is 8.
using SizeT = std::uint64_t;

// Room for count records of fields size_t each, filled by fill(record) in turn.
template <typename Fill>
void putRecords(BlockBuffer& out, std::uint64_t count, std::size_t fields, Fill fill) {
  // A quadrilateral's record has a tag and 4 nodes, so 5 * 8 = 40 bytes, and 100 of them reserve
  // 4000. The whole amount is committed below, so fill has to store every field of its record.
  const std::size_t bytes = count * fields * sizeof(SizeT);
  char* record = out.reserve(bytes);
  for (std::uint64_t k = 0; k < count; ++k) {
    fill(k, record);
    record += fields * sizeof(SizeT);
  }
  out.commit(bytes);
}

void storeTag(char* out, GlobalNumber tag) noexcept {
  storeLittleEndian(out, static_cast<SizeT>(tag));
}

using CellNodeOrder = std::array<std::uint8_t, MaxCellNodes>;

// The order Gmsh lists source's cells' nodes in, or null where it is VTK's (the cells' own).
const CellNodeOrder* gmshOrderOf(const MeshSource& source) noexcept {
  const CellInfo& info = source.cell();
  // Null means that no reordering is needed. Comparing once a block spares the other cells a table
  // lookup for each node.
  return info.gmshOrder == rectmesh::detail::sameOrder() ? nullptr : &info.gmshOrder;
}

// Calls visit with each of cell's nodes in Gmsh's order.
template <std::size_t N, typename Visit>
void forEachGmshNode(std::span<const GlobalNumber, N> cell, const CellNodeOrder* order,
                     Visit&& visit) {
  if (order == nullptr) {
    for (const GlobalNumber node : cell) {
      visit(node);
    }
    return;
  }
  // The table is indexed by output position: with an order starting 0, 1, 3, 2, a cell 10, 11, 12,
  // 13 is visited as 10, 11, 13, 12.
  for (std::size_t k = 0; k < N; ++k) {
    visit(cell[order->at(k)]);
  }
}

}  // namespace

std::uint64_t sideFaceCount(const MeshSource& source) noexcept {
  std::uint64_t faces = 0;
  for (std::size_t side = 0; side < source.sideCount(); ++side) {
    faces += static_cast<std::uint64_t>(source.sideFaceCount(side));
  }
  return faces;
}

// With 6 cells and 3 faces on side 0, side 0 gets 6 and side 1 gets 9, so side 1's first face has
// tag 10.
GlobalNumber tagBeforeSide(const MeshSource& source, std::size_t side) noexcept {
  GlobalNumber tag = source.elementCount();
  for (std::size_t before = 0; before < side; ++before) {
    tag += source.sideFaceCount(before);
  }
  return tag;
}

std::string physicalNames(int dimension) {
  const std::size_t sides = sidesOf(dimension).size();
  // The section opens with its number of names: one for each side and one for the domain.
  std::string text = "$PhysicalNames\n" + std::to_string(sides + 1) + "\n";
  for (std::size_t side = 0; side < sides; ++side) {
    text += std::to_string(dimension - 1) + " " + std::to_string(sideTag(side)) + " \"" +
            std::string(sideNameOf(side)) + "\"\n";
  }
  text += std::to_string(dimension) + " " + std::to_string(domainTag(dimension)) +
          " \"domain\"\n$EndPhysicalNames\n";
  return text;
}

void putNodeTags(std::uint64_t first, std::uint64_t count, Encoding encoding, BlockBuffer& out) {
  if (encoding == Encoding::Binary) {
    putRecords(out, count, 1, [first](std::uint64_t k, char* record) {
      storeLittleEndian(record, SizeT{first + k + 1});
    });
    return;
  }
  for (std::uint64_t tag = first + 1; tag <= first + count; ++tag) {
    out.integer(tag);
    out.character('\n');
  }
}

void putNodeCoordinates(const MeshSource& source, std::uint64_t first, std::uint64_t count,
                        Encoding encoding, BlockBuffer& out) {
  if (encoding == Encoding::Text) {
    putPointLines(out, source, static_cast<GlobalNumber>(first) + 1, count);
    return;
  }
  constexpr std::size_t record = 3 * sizeof(double);
  char* const records = out.reserve(count * record);
  // Writing starts at records whenever the callback runs, so all count points have to arrive in
  // one call.
  readPositions(source, static_cast<GlobalNumber>(first) + 1, count, [records](auto points) {
    char* at = records;
    for (const auto& point : points) {
      storeLittleEndian(at, point.x);
      storeLittleEndian(at + sizeof(double), point.y);
      storeLittleEndian(at + 2 * sizeof(double), point.z);
      at += record;
    }
  });
  out.commit(count * record);
}

void putNumberedNodeLines(const MeshSource& source, std::uint64_t first, std::uint64_t count,
                          BlockBuffer& out) {
  putPointLines(out, source, static_cast<GlobalNumber>(first) + 1, count, NumberedLine);
}

void putElements(const MeshSource& source, std::uint64_t first, std::uint64_t count,
                 std::string_view afterNumber, Encoding encoding, BlockBuffer& out) {
  const std::size_t corners = source.nodesPerElement();
  const CellNodeOrder* const order = gmshOrderOf(source);
  readElements(source, static_cast<GlobalNumber>(first) + 1, count, [&](auto cells) {
    if (encoding == Encoding::Binary) {
      // Uses count and first of the whole block, so cells must hold the whole block as well.
      putRecords(out, count, corners + 1, [&cells, first, order](std::uint64_t k, char* record) {
        storeTag(record, static_cast<GlobalNumber>(first + k + 1));
        forEachGmshNode(cells[k], order, [&record](GlobalNumber node) {
          // Stepping before each store keeps the tag in the first field. The pointer is the
          // lambda's own copy, so putRecords still advances from the start of the record.
          record += sizeof(SizeT);
          storeTag(record, node);
        });
      });
      return;
    }
    std::uint64_t tag = first;
    for (const auto& element : cells) {
      out.integer(++tag);
      // An empty view may have no data, which BlockBuffer::text must not copy from.
      if (!afterNumber.empty()) {
        out.text(afterNumber);
      }
      forEachGmshNode(element, order, [&out](GlobalNumber node) {
        out.character(' ');
        out.integer(node);
      });
      out.character('\n');
    }
  });
}

void putSideFaces(const MeshSource& source, std::size_t side, std::uint64_t offset,
                  std::uint64_t count, std::string_view afterNumber, Encoding encoding,
                  BlockBuffer& out) {
  std::vector<SideFace> faces(count);
  source.sideFaces(side, static_cast<std::int64_t>(offset), faces);
  const std::size_t corners = source.nodesPerFace();
  // Adding offset lets a block be put without the ones before it: if 9 tags come before the side,
  // the block at offset 100 starts with tag 9 + 100 + 1 = 110.
  const GlobalNumber before = tagBeforeSide(source, side) + static_cast<GlobalNumber>(offset);
  if (encoding == Encoding::Binary) {
    putRecords(out, count, corners + 1, [&faces, before, corners](std::uint64_t k, char* record) {
      storeTag(record, before + static_cast<GlobalNumber>(k) + 1);
      // Only the first corners entries of nodes belong in the record, which has room for no more.
      for (const GlobalNumber node : std::span(faces[k].nodes).first(corners)) {
        record += sizeof(SizeT);
        storeTag(record, node);
      }
    });
    return;
  }
  GlobalNumber tag = before;
  for (const SideFace& face : faces) {
    out.integer(++tag);
    if (!afterNumber.empty()) {
      out.text(afterNumber);
    }
    for (const GlobalNumber node : std::span(face.nodes).first(corners)) {
      out.character(' ');
      out.integer(node);
    }
    out.character('\n');
  }
}

std::optional<FileSize> nodeTagsBytes(std::uint64_t count, Encoding encoding) {
  if (encoding == Encoding::Binary) {
    return FileSize{count * sizeof(SizeT), true};
  }
  // Digits plus one line end a tag: 12 nodes take 9 + 2 * 3 = 15 digits and 12 line ends, 27
  // bytes.
  return FileSize{detail::digitsOfRun(1, count) + count, true};
}

std::optional<FileSize> nodeCoordinatesBytes(const MeshSource& source, Encoding encoding) {
  if (encoding == Encoding::Binary) {
    return FileSize{static_cast<std::uint64_t>(source.nodeCount()) * 3 * sizeof(double), true};
  }
  return detail::exactly(detail::pointLinesBytes(source, CoordinatesLine));
}

std::optional<FileSize> numberedNodeLinesBytes(const MeshSource& source) {
  return detail::exactly(detail::pointLinesBytes(source, NumberedLine));
}

// Besides its digits, a text line takes afterChars, a space before each corner and a line end: a
// quadrilateral with 8 characters after its number takes 8 + 4 + 1 = 13.
std::optional<FileSize> elementsBytes(const MeshSource& source, std::uint64_t afterChars,
                                      Encoding encoding) {
  const auto elements = static_cast<std::uint64_t>(source.elementCount());
  const std::uint64_t corners = source.nodesPerElement();
  if (encoding == Encoding::Binary) {
    return FileSize{elements * (corners + 1) * sizeof(SizeT), true};
  }
  // "k" afterNumber " n1 n2 ..." and the line end.
  return detail::exactly(detail::cornerDigits(source, 0),
                         detail::digitsOfRun(1, elements) + elements * (afterChars + corners + 1));
}

std::optional<FileSize> sideFacesBytes(const MeshSource& source, std::size_t side,
                                       std::uint64_t afterChars, Encoding encoding) {
  const auto faces = static_cast<std::uint64_t>(source.sideFaceCount(side));
  const std::uint64_t corners = source.nodesPerFace();
  if (encoding == Encoding::Binary) {
    return FileSize{faces * (corners + 1) * sizeof(SizeT), true};
  }
  // The digits of the tags depend on where the side's run starts: after 98 earlier tags, 3 faces
  // are numbered 99, 100 and 101, which take 2 + 3 + 3 = 8 digits.
  const auto before = static_cast<std::uint64_t>(tagBeforeSide(source, side));
  return detail::exactly(
      detail::sideCornerDigits(source, side),
      detail::digitsOfRun(before + 1, faces) + faces * (afterChars + corners + 1));
}

}  // namespace rectmesh::io::gmsh
