/*
 * Turns runs of nodes, quads and boundary edges into blocks of Gmsh text or binary records, and
 * builds the section that names the physical groups. The block functions take a zero-based start
 * and a count, fetch what they need from the source and append to the caller's buffer. They keep
 * no state between calls, so a block's bytes depend only on its arguments and the source. Edge
 * tags continue after the element tags, which is why putEdges works out its start from the
 * source's counts rather than from an earlier block.
 */
#include <rectmesh/io/gmsh_groups.hpp>

#include <vector>

#include <rectmesh/io/block_lines.hpp>
#include <rectmesh/io/block_writer.hpp>

namespace rectmesh::io::gmsh {

namespace {

// Gmsh's size_t of a file whose data size is 8.
using SizeT = std::uint64_t;

// Room for count records of fields size_t each, filled by fill(record) in turn.
template <typename Fill>
void putRecords(BlockBuffer& out, std::uint64_t count, std::size_t fields, Fill fill) {
  // The whole run is reserved at once and committed once, so fill must write all its fields: with
  // 5 fields a record takes 40 bytes, and the next one starts 40 bytes on.
  const std::size_t bytes = count * fields * sizeof(SizeT);
  char* record = out.reserve(bytes);
  for (std::uint64_t k = 0; k < count; ++k) {
    fill(k, record);
    record += fields * sizeof(SizeT);
  }
  out.commit(bytes);
}

// The cast fixes the stored type to the 8-byte one that the record stride in putRecords is counted
// in, whatever type GlobalNumber is.
void storeTag(char* out, GlobalNumber tag) noexcept {
  BlockWriter::storeLittleEndian(out, static_cast<SizeT>(tag));
}

}  // namespace

std::uint64_t edgeCount(const MeshSource& source) noexcept {
  std::uint64_t edges = 0;
  for (const Side side : Sides) {
    edges += static_cast<std::uint64_t>(source.sideEdgeCount(side));
  }
  return edges;
}

// Adds up the sides that come before this one in Sides. With 6 elements and 3 edges on the first
// side, the first side gets 6 and the second 9, so their first edges are tagged 7 and 10.
GlobalNumber tagBeforeSide(const MeshSource& source, Side side) noexcept {
  GlobalNumber tag = source.elementCount();
  for (const Side before : Sides) {
    if (before == side) {
      break;
    }
    tag += source.sideEdgeCount(before);
  }
  return tag;
}

std::string physicalNames() {
  // The 5 announces how many name lines follow, one for each side and one for the domain, so it
  // has to change along with the groups.
  std::string text = "$PhysicalNames\n5\n";
  for (const Side side : Sides) {
    text += "1 " + std::to_string(sideTag(side)) + " \"" + std::string(sideName(side)) + "\"\n";
  }
  text += "2 " + std::to_string(DomainGroup) + " \"domain\"\n$EndPhysicalNames\n";
  return text;
}

void putNodeTags(std::uint64_t first, std::uint64_t count, Encoding encoding, BlockBuffer& out) {
  if (encoding == Encoding::Binary) {
    putRecords(out, count, 1, [first](std::uint64_t k, char* record) {
      BlockWriter::storeLittleEndian(record, SizeT{first + k + 1});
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
  std::vector<Point> positions(count);
  source.nodePositions(static_cast<GlobalNumber>(first) + 1, positions);
  if (encoding == Encoding::Binary) {
    constexpr std::size_t record = 3 * sizeof(double);
    char* at = out.reserve(count * record);
    for (const Point& point : positions) {
      BlockWriter::storeLittleEndian(at, point.x);
      BlockWriter::storeLittleEndian(at + sizeof(double), point.y);
      // The third coordinate is a constant zero, and only x and y are taken from the point.
      BlockWriter::storeLittleEndian(at + 2 * sizeof(double), 0.0);
      at += record;
    }
    out.commit(count * record);
    return;
  }
  for (const Point& point : positions) {
    putPoint(out, point);
    out.character('\n');
  }
}

void putNumberedNodeLines(const MeshSource& source, std::uint64_t first, std::uint64_t count,
                          BlockBuffer& out) {
  std::vector<Point> positions(count);
  source.nodePositions(static_cast<GlobalNumber>(first) + 1, positions);
  std::uint64_t tag = first;
  for (const Point& point : positions) {
    out.integer(++tag);
    out.character(' ');
    putPoint(out, point);
    out.character('\n');
  }
}

void putElements(const MeshSource& source, std::uint64_t first, std::uint64_t count,
                 std::string_view afterNumber, Encoding encoding, BlockBuffer& out) {
  std::vector<GlobalNodeArray> corners(count);
  source.elementNodes(static_cast<GlobalNumber>(first) + 1, corners);
  if (encoding == Encoding::Binary) {
    putRecords(out, count, 5, [&corners, first](std::uint64_t k, char* record) {
      storeTag(record, static_cast<GlobalNumber>(first + k + 1));
      // The tag fills the first slot, so corner 0 goes to byte 8 and corner 3 to byte 32 of the
      // record.
      for (std::size_t corner = 0; corner < 4; ++corner) {
        storeTag(record + (corner + 1) * sizeof(SizeT), corners[k][corner]);
      }
    });
    return;
  }
  std::uint64_t tag = first;
  for (const GlobalNodeArray& element : corners) {
    out.integer(++tag);
    // An empty view may have no data, which BlockBuffer::text must not copy from.
    if (!afterNumber.empty()) {
      out.text(afterNumber);
    }
    for (const GlobalNumber node : element) {
      out.character(' ');
      out.integer(node);
    }
    out.character('\n');
  }
}

void putEdges(const MeshSource& source, Side side, std::uint64_t offset, std::uint64_t count,
              std::string_view afterNumber, Encoding encoding, BlockBuffer& out) {
  std::vector<SideEdge> edges(count);
  // The offset is passed on zero-based, unlike the node and element calls, which ask for first +
  // 1.
  source.sideEdges(side, static_cast<std::int64_t>(offset), edges);
  // With 6 elements, 3 edges on the first side and offset 1 on the second, this is 6 + 3 + 1 = 10,
  // and the block's first edge gets tag 11 in both encodings.
  const GlobalNumber before = tagBeforeSide(source, side) + static_cast<GlobalNumber>(offset);
  if (encoding == Encoding::Binary) {
    putRecords(out, count, 3, [&edges, before](std::uint64_t k, char* record) {
      storeTag(record, before + static_cast<GlobalNumber>(k) + 1);
      storeTag(record + sizeof(SizeT), edges[k].first);
      storeTag(record + 2 * sizeof(SizeT), edges[k].second);
    });
    return;
  }
  GlobalNumber tag = before;
  for (const SideEdge& edge : edges) {
    out.integer(++tag);
    if (!afterNumber.empty()) {
      out.text(afterNumber);
    }
    out.character(' ');
    out.integer(edge.first);
    out.character(' ');
    out.integer(edge.second);
    out.character('\n');
  }
}

}  // namespace rectmesh::io::gmsh
