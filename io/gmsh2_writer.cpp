#include <rectmesh/io/gmsh2_writer.hpp>

#include <cstdint>
#include <initializer_list>
#include <string>

#include <rectmesh/io/block_writer.hpp>
#include <rectmesh/io/gmsh_groups.hpp>
#include <rectmesh/io/mesh_lines.hpp>
#include <rectmesh/io/progress.hpp>

namespace rectmesh::io {

namespace {

// Each element's tags: its physical group's, then its entity's.
constexpr int tagCount = 2;

// What follows an element's number on its line: " TYPE 2 PHYSICAL ELEMENTARY".
std::string typeAndTags(int type, int physical, int elementary) {
  // Every value gets a leading space, so the text can directly follow an element number: type 5
  // with both tags 1 gives " 5 2 1 1".
  std::string text;
  for (const int value : {type, tagCount, physical, elementary}) {
    text += ' ';
    text += std::to_string(value);
  }
  return text;
}

}  // namespace

void writeGmsh2(std::ostream& out, const MeshData& data, const WriteOptions& options) {
  checkMeshData(data, Format::Msh2);
  const std::int32_t nodes = data.mesh.nodeCount();
  const std::int32_t elements = data.mesh.elementCount();
  const std::uint64_t edges = gmsh::edgeCount(*data.boundary);
  const std::uint64_t lines = static_cast<std::uint64_t>(elements) + edges;
  ProgressMeter meter(options.progress, static_cast<std::uint64_t>(nodes) + lines);
  BlockWriter w(out, "msh2");

  w.text("$MeshFormat\n2.2 0 8\n$EndMeshFormat\n");
  // Groups without elements would only be names; a mesh without elements is just empty sections.
  if (elements > 0) {
    gmsh::writePhysicalNames(w);
  }
  w.text("$Nodes\n");
  w.integer(nodes);
  w.character('\n');
  writeNumberedPointLines(w, meter, data.positions);
  w.text("$EndNodes\n$Elements\n");
  w.integer(lines);
  w.character('\n');
  writeElementLines(w, meter, data.mesh, " ",
                    typeAndTags(gmsh::QuadType, gmsh::DomainGroup, gmsh::SurfaceTag));
  std::int64_t number = elements;
  for (const Side side : Sides) {
    number =
        gmsh::writeEdgeLines(w, meter, (*data.boundary)[side].edges, number,
                             typeAndTags(gmsh::LineType, gmsh::sideTag(side), gmsh::sideTag(side)));
  }
  w.text("$EndElements\n");
  w.finish();
  meter.finish();
}

}  // namespace rectmesh::io
