/*
 * Lays a mesh out as Gmsh MSH 2.2 text. Gmsh22 builds the unchanging middle of the element lines
 * once, and its plan strings section text and runs of items together in file order. Each run
 * carries one callback that formats a block and one that gives the bytes of the whole run. The
 * size query and the writer make the same limit check and use the same plan, so both describe one
 * layout.
 */
#include <rectmesh/io/formats/gmsh2_writer.hpp>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include <rectmesh/io/formats/gmsh_groups.hpp>
#include <rectmesh/io/pipeline/block_lines.hpp>
#include <rectmesh/io/pipeline/block_plan.hpp>

#include <rectmesh/io/formats/writer_sizes.hpp>

namespace rectmesh::io {

namespace {

using gmsh::Encoding;

// Each element's tags: its physical group's, then its entity's.
constexpr int tagCount = 2;

// What follows an element's number on its line: " TYPE 2 PHYSICAL ELEMENTARY".
std::string typeAndTags(int type, int physical, int elementary) {
  // Type 3 with both tags 5 gives " 3 2 5 5", eight characters; the leading space parts it from
  // the element number.
  std::string text;
  for (const int value : {type, tagCount, physical, elementary}) {
    text += ' ';
    text += std::to_string(value);
  }
  return text;
}

// Keeps a reference to the mesh, and the plan's callbacks capture this, so the mesh and this
// object must both outlive the plan.
class Gmsh22 {
 public:
  explicit Gmsh22(const MeshSource& mesh)
      : source(mesh),
        nodes(static_cast<std::uint64_t>(mesh.nodeCount())),
        elements(static_cast<std::uint64_t>(mesh.elementCount())),
        cellTags(typeAndTags(gmsh::cellType(mesh), gmsh::domainTag(mesh.dimension()),
                             gmsh::domainTag(mesh.dimension()))) {
    for (std::size_t side = 0; side < mesh.sideCount(); ++side) {
      faceTags.push_back(
          typeAndTags(gmsh::faceType(mesh), gmsh::sideTag(side), gmsh::sideTag(side)));
    }
  }

  [[nodiscard]] BlockPlan plan() const {
    BlockPlan plan;
    // Groups without elements would only be names; a mesh without elements is just empty
    // sections.
    plan.text("$MeshFormat\n2.2 0 8\n$EndMeshFormat\n" +
              (elements > 0 ? gmsh::physicalNames(source.dimension()) : std::string()) +
              "$Nodes\n" + std::to_string(nodes) + "\n");
    plan.items(
        nodes, TextItemsPerBlock,
        [this](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
          gmsh::putNumberedNodeLines(source, first, count, out);
        },
        [this] { return gmsh::numberedNodeLinesBytes(source); });
    // The count covers cells and side faces together, as the faces follow as further elements of
    // the section: a 3 by 2 grid of quadrilaterals has 6 cells and 10 boundary faces, so 16.
    plan.text("$EndNodes\n$Elements\n" + std::to_string(elements + gmsh::sideFaceCount(source)) +
              "\n");
    plan.items(
        elements, TextItemsPerBlock,
        [this](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
          gmsh::putElements(source, first, count, cellTags, Encoding::Text, out);
        },
        [this] { return gmsh::elementsBytes(source, cellTags.size(), Encoding::Text); });
    // Sides must follow the cells in this order, because tagBeforeSide numbers their faces that
    // way.
    for (std::size_t side = 0; side < source.sideCount(); ++side) {
      plan.items(
          static_cast<std::uint64_t>(source.sideFaceCount(side)), TextItemsPerBlock,
          [this, side](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
            gmsh::putSideFaces(source, side, first, count, faceTags.at(side), Encoding::Text, out);
          },
          [this, side] {
            return gmsh::sideFacesBytes(source, side, faceTags.at(side).size(), Encoding::Text);
          });
    }
    plan.text("$EndElements\n");
    return plan;
  }

 private:
  const MeshSource& source;
  std::uint64_t nodes;
  std::uint64_t elements;
  std::string cellTags;
  std::vector<std::string> faceTags;
};

}  // namespace

FileSize detail::gmsh2Size(const MeshSource& source) {
  requireWithinLimits(Format::Msh2, source);
  return Gmsh22(source).plan().size();
}

void writeGmsh2(BlockSink& sink, const MeshSource& source, const WriteOptions& options,
                FilePart part) {
  requireWithinLimits(Format::Msh2, source);
  // Named so that it is still alive when plan.write runs the callbacks.
  const Gmsh22 file(source);
  const BlockPlan plan = file.plan();
  plan.write(sink, options, part);
}

}  // namespace rectmesh::io
