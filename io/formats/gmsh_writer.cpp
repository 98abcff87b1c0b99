#include <rectmesh/io/formats/gmsh_writer.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <rectmesh/io/formats/gmsh_groups.hpp>
#include <rectmesh/io/pipeline/block_lines.hpp>
#include <rectmesh/io/pipeline/block_plan.hpp>

#include <rectmesh/io/formats/writer_sizes.hpp>

namespace rectmesh::io {

namespace {

using gmsh::Encoding;
using gmsh::sideTag;

// Binary records a block: a few hundred KiB whatever their size.
constexpr std::uint64_t binaryItemsPerBlock = 16384;

struct Bounds {
  static constexpr double none = std::numeric_limits<double>::infinity();
  std::array<double, 3> min{none, none, none};
  std::array<double, 3> max{-none, -none, -none};

  void add(const Point3& point) noexcept {
    const std::array<double, 3> at{point.x, point.y, point.z};
    for (std::size_t axis = 0; axis < at.size(); ++axis) {
      min.at(axis) = std::min(min.at(axis), at.at(axis));
      max.at(axis) = std::max(max.at(axis), at.at(axis));
    }
  }
};

// The first and last lines of a grid (z = 0) or a box along each axis; nothing for a stored
// mesh.
std::optional<Bounds> linesOf(const MeshSource& source) {
  const auto ends = [](const auto& mesh) {
    Bounds bounds{{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    for (std::size_t axis = 0; axis < mesh.dimension; ++axis) {
      bounds.min.at(axis) = mesh.lines(axis).lower();
      bounds.max.at(axis) = mesh.lines(axis).upper();
    }
    return bounds;
  };
  if (const StructuredMesh<2>* plane = source.structured<2>()) {
    return ends(*plane);
  }
  if (const StructuredMesh<3>* box = source.structured<3>()) {
    return ends(*box);
  }
  return std::nullopt;
}

// The box of every node. The lines of a grid or a box increase, so its box is their ends; a
// stored mesh's positions are read a block at a time.
Bounds allBounds(const MeshSource& source) {
  if (const std::optional<Bounds> lines = linesOf(source)) {
    return *lines;
  }
  Bounds bounds;
  const auto nodes = static_cast<std::uint64_t>(source.nodeCount());
  for (std::uint64_t first = 0; first < nodes; first += TextItemsPerBlock) {
    readPositions(source, static_cast<GlobalNumber>(first) + 1,
                  std::min(TextItemsPerBlock, nodes - first), [&bounds](auto points) {
                    for (const auto& point : points) {
                      bounds.add(point);
                    }
                  });
  }
  return bounds;
}

// The box of side's nodes: a side of a grid or a box lies on the first or last line across one
// axis, between the others' ends.
Bounds sideBounds(const MeshSource& source, std::size_t side) {
  if (std::optional<Bounds> bounds = linesOf(source)) {
    // Bottom and top across y, right and left across x, back and front across z.
    constexpr std::array<std::size_t, 6> across{1, 0, 1, 0, 2, 2};
    constexpr std::array<bool, 6> upper{false, true, true, false, false, true};
    const std::size_t axis = across.at(side);
    const double at = upper.at(side) ? bounds->max.at(axis) : bounds->min.at(axis);
    bounds->min.at(axis) = at;
    bounds->max.at(axis) = at;
    return *bounds;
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
      readPositions(source, node, 1, [&bounds](auto points) { bounds.add(points.front()); });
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
        elements(static_cast<std::uint64_t>(mesh.elementCount())),
        dimension(mesh.dimension()),
        domain(gmsh::domainTag(mesh.dimension())) {}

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
                  .integers({dimension, domain, 0})
                  .size(nodes)
                  .lineEnd()
                  .str());
    plan.items(
        nodes, perBlock(),
        [this](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
          gmsh::putNodeTags(first, count, encoding, out);
        },
        [this] { return gmsh::nodeTagsBytes(nodes, encoding); });
    plan.items(
        nodes, perBlock(),
        [this](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
          gmsh::putNodeCoordinates(source, first, count, encoding, out);
        },
        [this] { return gmsh::nodeCoordinatesBytes(source, encoding); });
    const std::uint64_t all = elements + gmsh::sideFaceCount(source);
    plan.text(Head(encoding)
                  .dataEnd()
                  .text("$EndNodes\n$Elements\n")
                  .sizes({source.sideCount() + 1, all, 1, all})
                  .lineEnd()
                  .integers({dimension, domain, gmsh::cellType(source)})
                  .size(elements)
                  .lineEnd()
                  .str());
    plan.items(
        elements, perBlock(),
        [this](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
          gmsh::putElements(source, first, count, {}, encoding, out);
        },
        [this] { return gmsh::elementsBytes(source, 0, encoding); });
    for (std::size_t side = 0; side < source.sideCount(); ++side) {
      const auto faces = static_cast<std::uint64_t>(source.sideFaceCount(side));
      plan.text(Head(encoding)
                    .integers({dimension - 1, sideTag(side), gmsh::faceType(source)})
                    .size(faces)
                    .lineEnd()
                    .str());
      plan.items(
          faces, perBlock(),
          [this, side](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
            gmsh::putSideFaces(source, side, first, count, {}, encoding, out);
          },
          [this, side] { return gmsh::sideFacesBytes(source, side, 0, encoding); });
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

  // $MeshFormat, $PhysicalNames and $Entities: an entity for each side, holding its faces,
  // and one for the domain, holding the cells and every node. No entities of lower dimensions:
  // the sides' entities only hold their faces, so they need none to bound them.
  [[nodiscard]] Head entities() const {
    Head head = meshFormat();
    std::array<std::uint64_t, 4> counts{};
    counts.at(static_cast<std::size_t>(dimension) - 1) = source.sideCount();
    counts.at(static_cast<std::size_t>(dimension)) = 1;
    head.text(gmsh::physicalNames(dimension))
        .text("$Entities\n")
        .sizes({counts[0], counts[1], counts[2], counts[3]})
        .lineEnd();
    for (std::size_t side = 0; side < source.sideCount(); ++side) {
      putBox(head.integer(sideTag(side)), sideBounds(source, side));
      head.size(1).integer(sideTag(side)).size(0).lineEnd();
    }
    // The sides' faces run counter-clockwise around the domain (their normals point out of a
    // box), so the domain is bounded by all of them unreversed.
    putBox(head.integer(domain), allBounds(source));
    head.size(1).integer(domain).size(source.sideCount());
    for (std::size_t side = 0; side < source.sideCount(); ++side) {
      head.integer(sideTag(side));
    }
    head.lineEnd().dataEnd().text("$EndEntities\n");
    return head;
  }

  static void putBox(Head& head, const Bounds& box) {
    for (const double at : box.min) {
      head.real(at);
    }
    for (const double at : box.max) {
      head.real(at);
    }
  }

  const MeshSource& source;
  Encoding encoding;
  std::uint64_t nodes;
  std::uint64_t elements;
  int dimension;
  int domain;
};

}  // namespace

FileSize detail::gmshSize(const MeshSource& source, bool binary) {
  requireWithinLimits(Format::Msh, source);
  return Gmsh41(source, binary).plan().size();
}

void writeGmsh(BlockSink& sink, const MeshSource& source, const WriteOptions& options,
               FilePart part) {
  requireWithinLimits(Format::Msh, source);
  const Gmsh41 file(source, options.binary);
  const BlockPlan plan = file.plan();
  plan.write(sink, options, part);
}

}  // namespace rectmesh::io
