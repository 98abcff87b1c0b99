#include <rectmesh/io/gmsh_writer.hpp>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include <rectmesh/io/block_lines.hpp>
#include <rectmesh/io/block_plan.hpp>
#include <rectmesh/io/gmsh_groups.hpp>

namespace rectmesh::io {

namespace {

using gmsh::Encoding;
using gmsh::sideTag;

// Binary records a block: a few hundred KiB whatever their size.
constexpr std::uint64_t binaryItemsPerBlock = 16384;

struct Bounds {
  double minX = std::numeric_limits<double>::infinity();
  double minY = std::numeric_limits<double>::infinity();
  double maxX = -std::numeric_limits<double>::infinity();
  double maxY = -std::numeric_limits<double>::infinity();

  void add(const Point& point) noexcept {
    minX = std::min(minX, point.x);
    minY = std::min(minY, point.y);
    maxX = std::max(maxX, point.x);
    maxY = std::max(maxY, point.y);
  }
};

// The box of every node. A grid's lines increase, so its box is their ends; a stored mesh's
// positions are read a block at a time.
Bounds allBounds(const MeshSource& source) {
  if (const StructuredGrid* grid = source.grid()) {
    return {grid->xLines().lower(), grid->yLines().lower(), grid->xLines().upper(),
            grid->yLines().upper()};
  }
  Bounds bounds;
  std::vector<Point> positions;
  const auto nodes = static_cast<std::uint64_t>(source.nodeCount());
  for (std::uint64_t first = 0; first < nodes; first += TextItemsPerBlock) {
    positions.resize(std::min(TextItemsPerBlock, nodes - first));
    source.nodePositions(static_cast<GlobalNumber>(first) + 1, positions);
    for (const Point& point : positions) {
      bounds.add(point);
    }
  }
  return bounds;
}

// The box of side's nodes: a grid's side lies on one line between two others.
Bounds sideBounds(const MeshSource& source, Side side) {
  if (const StructuredGrid* grid = source.grid()) {
    const AxisLines& x = grid->xLines();
    const AxisLines& y = grid->yLines();
    switch (side) {
      case Side::Bottom:
        return {x.lower(), y.lower(), x.upper(), y.lower()};
      case Side::Right:
        return {x.upper(), y.lower(), x.upper(), y.upper()};
      case Side::Top:
        return {x.lower(), y.upper(), x.upper(), y.upper()};
      case Side::Left:
        return {x.lower(), y.lower(), x.lower(), y.upper()};
    }
  }
  Bounds bounds;
  std::vector<GlobalNumber> nodes;
  const std::int64_t count = source.sideNodeCount(side);
  for (std::int64_t offset = 0; offset < count;
       offset += static_cast<std::int64_t>(TextItemsPerBlock)) {
    nodes.resize(static_cast<std::size_t>(
        std::min(static_cast<std::int64_t>(TextItemsPerBlock), count - offset)));
    source.sideNodes(side, offset, nodes);
    for (const GlobalNumber node : nodes) {
      Point position;
      source.nodePositions(node, std::span(&position, 1));
      bounds.add(position);
    }
  }
  return bounds;
}

// Fixed text and numbers of the sections' heads, in either encoding: ASCII numbers each after a
// space or at a line's start, or binary ones of Gmsh's types (int, size_t, double).
class Head {
 public:
  explicit Head(Encoding how) : encoding(how) {}

  Head& text(std::string_view piece) {
    out.text(piece);
    return *this;
  }
  // ints and size_ts: 4 and 8 bytes in binary, the same digits in text.
  Head& integer(std::int32_t value) {
    if (binary()) {
      out.littleEndian(value);
    } else {
      separate();
      out.integer(value);
    }
    return *this;
  }
  Head& size(std::uint64_t value) {
    if (binary()) {
      out.littleEndian(value);
    } else {
      separate();
      out.integer(value);
    }
    return *this;
  }
  Head& integers(std::initializer_list<std::int32_t> values) {
    for (const std::int32_t value : values) {
      integer(value);
    }
    return *this;
  }
  Head& sizes(std::initializer_list<std::uint64_t> values) {
    for (const std::uint64_t value : values) {
      size(value);
    }
    return *this;
  }
  Head& real(double value) {
    if (binary()) {
      out.littleEndian(value);
    } else {
      separate();
      out.shortest(value);
    }
    return *this;
  }
  // The end of a line of numbers, which binary data does not have.
  Head& lineEnd() {
    if (!binary()) {
      out.character('\n');
    }
    return *this;
  }
  // The end of a section's binary data, which Gmsh's own files end with a line end.
  Head& dataEnd() {
    if (binary()) {
      out.character('\n');
    }
    return *this;
  }

  [[nodiscard]] std::string str() const {
    const std::span<const char> bytes = out.bytes();
    return {bytes.data(), bytes.size()};
  }

 private:
  [[nodiscard]] bool binary() const noexcept { return encoding == Encoding::Binary; }
  void separate() {
    const std::span<const char> bytes = out.bytes();
    if (!bytes.empty() && bytes.back() != '\n') {
      out.character(' ');
    }
  }

  Encoding encoding;
  BlockBuffer out;
};

class Gmsh41 {
 public:
  Gmsh41(const MeshSource& mesh, bool binaryData)
      : source(mesh),
        encoding(binaryData ? Encoding::Binary : Encoding::Text),
        nodes(static_cast<std::uint64_t>(mesh.nodeCount())),
        elements(static_cast<std::uint64_t>(mesh.elementCount())) {}

  [[nodiscard]] BlockPlan plan() const {
    BlockPlan plan;
    if (elements == 0) {
      // What gmsh writes of an empty model: empty $Nodes and $Elements sections would need
      // minimum and maximum tags that gmsh takes for wrong whatever they are.
      plan.text(meshFormat()
                    .text("$Entities\n")
                    .sizes({0, 0, 0, 0})
                    .lineEnd()
                    .dataEnd()
                    .text("$EndEntities\n")
                    .str());
      return plan;
    }
    plan.text(entities()
                  .text("$Nodes\n")
                  .sizes({1, nodes, 1, nodes})
                  .lineEnd()
                  .integers({2, gmsh::SurfaceTag, 0})
                  .size(nodes)
                  .lineEnd()
                  .str());
    plan.items(nodes, perBlock(),
               [this](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
                 gmsh::putNodeTags(first, count, encoding, out);
               });
    plan.items(nodes, perBlock(),
               [this](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
                 gmsh::putNodeCoordinates(source, first, count, encoding, out);
               });
    const std::uint64_t all = elements + gmsh::edgeCount(source);
    plan.text(Head(encoding)
                  .dataEnd()
                  .text("$EndNodes\n$Elements\n")
                  .sizes({5, all, 1, all})
                  .lineEnd()
                  .integers({2, gmsh::SurfaceTag, gmsh::QuadType})
                  .size(elements)
                  .lineEnd()
                  .str());
    plan.items(elements, perBlock(),
               [this](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
                 gmsh::putElements(source, first, count, {}, encoding, out);
               });
    for (const Side side : Sides) {
      const auto edges = static_cast<std::uint64_t>(source.sideEdgeCount(side));
      plan.text(
          Head(encoding).integers({1, sideTag(side), gmsh::LineType}).size(edges).lineEnd().str());
      plan.items(edges, perBlock(),
                 [this, side](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
                   gmsh::putEdges(source, side, first, count, {}, encoding, out);
                 });
    }
    plan.text(Head(encoding).dataEnd().text("$EndElements\n").str());
    return plan;
  }

 private:
  [[nodiscard]] std::uint64_t perBlock() const noexcept {
    return encoding == Encoding::Binary ? binaryItemsPerBlock : TextItemsPerBlock;
  }

  // $MeshFormat: in binary, the int 1 after the version line tells a reader the byte order.
  [[nodiscard]] Head meshFormat() const {
    Head format(encoding);
    if (encoding == Encoding::Binary) {
      format.text("$MeshFormat\n4.1 1 8\n").integer(1).dataEnd();
    } else {
      format.text("$MeshFormat\n4.1 0 8\n");
    }
    format.text("$EndMeshFormat\n");
    return format;
  }

  // $MeshFormat, $PhysicalNames and $Entities. No point entities: every node lies on the
  // surface, and the curves only hold the boundary edges, so a curve needs no bounding points.
  [[nodiscard]] Head entities() const {
    Head head = meshFormat();
    head.text(gmsh::physicalNames()).text("$Entities\n").sizes({0, 4, 1, 0}).lineEnd();
    for (const Side side : Sides) {
      putBox(head.integer(sideTag(side)), sideBounds(source, side));
      head.size(1).integer(sideTag(side)).size(0).lineEnd();
    }
    // The curves run counter-clockwise, so the surface is bounded by all four unreversed.
    putBox(head.integer(gmsh::SurfaceTag), allBounds(source));
    head.size(1).integer(gmsh::DomainGroup).size(4);
    for (const Side side : Sides) {
      head.integer(sideTag(side));
    }
    head.lineEnd().dataEnd().text("$EndEntities\n");
    return head;
  }

  static void putBox(Head& head, const Bounds& box) {
    head.real(box.minX).real(box.minY).real(0.0).real(box.maxX).real(box.maxY).real(0.0);
  }

  const MeshSource& source;
  Encoding encoding;
  std::uint64_t nodes;
  std::uint64_t elements;
};

}  // namespace

void writeGmsh(BlockSink& sink, const MeshSource& source, const WriteOptions& options) {
  requireWithinLimits(Format::Msh, source.rows(), source.columns());
  const Gmsh41 file(source, options.binary);
  const BlockPlan plan = file.plan();
  plan.write(sink, options);
}

void writeGmsh(std::ostream& out, const MeshData& data, const WriteOptions& options) {
  const MeshDataSource source(data, Format::Msh);
  StreamSink sink(out, "msh");
  writeGmsh(sink, source, options);
}

}  // namespace rectmesh::io
