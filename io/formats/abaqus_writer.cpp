#include <rectmesh/io/formats/abaqus_writer.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/io/pipeline/block_lines.hpp>

#include <rectmesh/io/formats/abaqus_blocks.hpp>
#include <rectmesh/io/formats/text_sizes.hpp>
#include <rectmesh/io/formats/writer_sizes.hpp>

namespace rectmesh::io {

namespace abaqus {

namespace {

// A block of set entries ends where a data line does, so that the lines come out the same
// whatever the blocks (each entry's line end also follows from its own position in the set).
static_assert(TextItemsPerBlock % setEntriesPerLine == 0);

// Entry `entry` (from 0) of a set of total entries, with what follows it: a line end after every
// setEntriesPerLine-th and the last, ", " after any other.
void putEntry(BlockBuffer& out, GlobalNumber value, std::uint64_t entry, std::uint64_t total) {
  out.integer(value);
  const bool lineEnds = (entry + 1) % setEntriesPerLine == 0 || entry + 1 == total;
  if (lineEnds) {
    out.character('\n');
  } else {
    out.text(", ");
  }
}

// What a set of count entries whose numbers have digits digits takes: ", " between entries on a
// line, a line end after each line.
std::optional<FileSize> setBytes(std::optional<std::uint64_t> digits, std::uint64_t count) {
  const std::uint64_t lines = (count + setEntriesPerLine - 1) / setEntriesPerLine;
  return detail::exactly(digits, lines + 2 * (count - lines));
}

std::string labelOf(std::int32_t elementFace) {
  // Appended, not concatenated: g++ 12 sees a false overlap in "S" + std::to_string(k).
  std::string label = "S";
  label += std::to_string(elementFace + 1);
  return label;
}

// The one label of a side's faces. The faces repeat a pattern grid box by grid box (one face a
// box, two triangles of a box's side of tetrahedra), each the same face of its element on every
// box, and the patterns' faces share their label: the tetrahedra around a box's diagonal meet
// its sides with the same face. A pattern of two labels would need a surface over a set for
// each, which no source gives.
std::string faceLabel(const MeshSource& source, std::size_t side) {
  const std::int64_t boxes = source.layers() * source.rows() * source.columns();
  const std::array<std::int64_t, 6> across{source.rows(),    source.columns(), source.rows(),
                                           source.columns(), source.layers(),  source.layers()};
  const auto period =
      static_cast<std::size_t>(source.sideFaceCount(side) / (boxes / across.at(side)));
  std::vector<SideFace> faces(period);
  source.sideFaces(side, 0, faces);
  const bool oneLabel = std::all_of(faces.begin(), faces.end(), [&faces](const SideFace& face) {
    return face.elementFace == faces.front().elementFace;
  });
  if (!oneLabel) {
    throw std::logic_error("Abaqus input: the faces of the " + std::string(sideNameOf(side)) +
                           " side are of several labels");
  }
  return labelOf(faces.front().elementFace);
}

}  // namespace

void putNodes(const MeshSource& source, std::uint64_t first, std::uint64_t count,
              BlockBuffer& out) {
  putPointLines(out, source, static_cast<GlobalNumber>(first) + 1, count, AbaqusLine);
}

void putElements(const MeshSource& source, std::uint64_t first, std::uint64_t count,
                 BlockBuffer& out) {
  readElements(source, static_cast<GlobalNumber>(first) + 1, count, [&out, first](auto cells) {
    std::uint64_t element = first;
    for (const auto& cell : cells) {
      out.integer(++element);
      for (const GlobalNumber node : cell) {
        out.text(", ");
        out.integer(node);
      }
      out.character('\n');
    }
  });
}

void putSideNodes(const MeshSource& source, std::size_t side, std::uint64_t first,
                  std::uint64_t count, BlockBuffer& out) {
  std::vector<GlobalNumber> nodes(count);
  source.sideNodes(side, static_cast<std::int64_t>(first), nodes);
  const auto total = static_cast<std::uint64_t>(source.sideNodeCount(side));
  for (std::uint64_t k = 0; k < count; ++k) {
    putEntry(out, nodes[k], first + k, total);
  }
}

void putSideElements(const MeshSource& source, std::size_t side, std::uint64_t first,
                     std::uint64_t count, BlockBuffer& out) {
  std::vector<SideFace> faces(count);
  source.sideFaces(side, static_cast<std::int64_t>(first), faces);
  const auto total = static_cast<std::uint64_t>(source.sideFaceCount(side));
  for (std::uint64_t k = 0; k < count; ++k) {
    putEntry(out, faces[k].element, first + k, total);
  }
}

// Per side (bottom, right, top, left, and of a box back, front) a node set of its name, an element
// set NAME_elements of the elements along it and a surface NAME over their faces there. Every
// face of a side is the same face of its element (the grid's and the box's own, and the data
// check holds a stored mesh's sides to it), so one face label serves the whole side: of a
// quadrilateral S1 along the bottom, S2 right, S3 top, S4 left; of a hexahedron S3 bottom, S4
// right, S5 top, S6 left, S1 back, S2 front; of triangles S1 bottom, S2 right and top, S3 left; of
// tetrahedra S1 bottom, left and back, S3 right, top and front.
BlockPlan plan(const MeshSource& source) {
  const auto nodes = static_cast<std::uint64_t>(source.nodeCount());
  const auto elements = static_cast<std::uint64_t>(source.elementCount());
  BlockPlan plan;
  plan.text("*Heading\n" + titleOf(source) + "\n*Node\n");
  plan.items(
      nodes, TextItemsPerBlock,
      [&source](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
        putNodes(source, first, count, out);
      },
      [&source] { return detail::exactly(detail::pointLinesBytes(source, AbaqusLine)); });
  // An element keyword needs at least one element under it.
  if (elements == 0) {
    return plan;
  }
  if (!source.hasSides()) {
    throw std::invalid_argument("Abaqus input needs the mesh's boundary sides for its sets");
  }
  plan.text("*Element, type=" + std::string(source.cell().abaqusType) + "\n");
  plan.items(
      elements, TextItemsPerBlock,
      [&source](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
        putElements(source, first, count, out);
      },
      [&source, elements] {
        // "k, n1, n2, ..." and the line end.
        return detail::exactly(
            detail::cornerDigits(source, 0),
            detail::digitsOfRun(1, elements) + elements * (2 * source.nodesPerElement() + 1));
      });
  std::string domain = "*Elset, elset=domain, generate\n1, ";
  domain += std::to_string(elements);
  domain += ", 1\n";
  plan.text(std::move(domain));
  for (std::size_t side = 0; side < source.sideCount(); ++side) {
    std::string keyword = "*Nset, nset=";
    keyword += sideNameOf(side);
    keyword += '\n';
    plan.text(std::move(keyword));
    plan.items(
        static_cast<std::uint64_t>(source.sideNodeCount(side)), TextItemsPerBlock,
        [&source, side](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
          putSideNodes(source, side, first, count, out);
        },
        [&source, side] {
          return setBytes(detail::sideNodeDigits(source, side),
                          static_cast<std::uint64_t>(source.sideNodeCount(side)));
        });
  }
  for (std::size_t side = 0; side < source.sideCount(); ++side) {
    const std::string name(sideNameOf(side));
    std::string keyword = "*Elset, elset=";
    keyword += name;
    keyword += "_elements\n";
    plan.text(std::move(keyword));
    plan.items(
        static_cast<std::uint64_t>(source.sideFaceCount(side)), TextItemsPerBlock,
        [&source, side](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
          putSideElements(source, side, first, count, out);
        },
        [&source, side] {
          return setBytes(detail::sideElementDigits(source, side),
                          static_cast<std::uint64_t>(source.sideFaceCount(side)));
        });
    std::string surface = "*Surface, type=ELEMENT, name=";
    surface += name;
    surface += '\n';
    surface += name;
    surface += "_elements, ";
    surface += faceLabel(source, side);
    surface += '\n';
    plan.text(std::move(surface));
  }
  return plan;
}

}  // namespace abaqus

FileSize detail::abaqusSize(const MeshSource& source) {
  requireWithinLimits(Format::Inp, source);
  return abaqus::plan(source).size();
}

void writeAbaqus(BlockSink& sink, const MeshSource& source, const WriteOptions& options,
                 FilePart part) {
  requireWithinLimits(Format::Inp, source);
  const BlockPlan plan = abaqus::plan(source);
  plan.write(sink, options, part);
}

}  // namespace rectmesh::io
