#include <rectmesh/io/gmsh_writer.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>

#include <rectmesh/io/block_writer.hpp>
#include <rectmesh/io/gmsh_groups.hpp>
#include <rectmesh/io/mesh_lines.hpp>
#include <rectmesh/io/progress.hpp>

namespace rectmesh::io {

namespace {

using gmsh::sideTag;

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

void putBounds(BlockWriter& w, const Bounds& bounds) {
  w.shortest(bounds.minX);
  w.character(' ');
  w.shortest(bounds.minY);
  w.text(" 0 ");
  w.shortest(bounds.maxX);
  w.character(' ');
  w.shortest(bounds.maxY);
  w.text(" 0");
}

void putHeader(BlockWriter& w, const MeshData& data) {
  w.text("$MeshFormat\n4.1 0 8\n$EndMeshFormat\n");
  gmsh::writePhysicalNames(w);

  // No point entities: every node lies on the surface, and the curves only hold the boundary
  // edges, so a curve needs no bounding points.
  w.text("$Entities\n0 4 1 0\n");
  Bounds all;
  for (const Point& point : data.positions) {
    all.add(point);
  }
  for (const Side side : Sides) {
    Bounds curve;
    for (const NodeNumber node : (*data.boundary)[side].nodes) {
      curve.add(data.positions[static_cast<std::size_t>(node - 1)]);
    }
    w.integer(sideTag(side));
    w.character(' ');
    putBounds(w, curve);
    w.text(" 1 ");
    w.integer(sideTag(side));
    w.text(" 0\n");
  }
  // The curves run counter-clockwise, so the surface is bounded by all four unreversed.
  w.integer(gmsh::SurfaceTag);
  w.character(' ');
  putBounds(w, all);
  w.text(" 1 ");
  w.integer(gmsh::DomainGroup);
  w.text(" 4");
  for (const Side side : Sides) {
    w.character(' ');
    w.integer(sideTag(side));
  }
  w.text("\n$EndEntities\n");
}

void putNodes(BlockWriter& w, ProgressMeter& meter, const MeshData& data) {
  const std::int32_t nodes = data.mesh.nodeCount();
  w.text("$Nodes\n1 ");
  w.integer(nodes);
  w.text(" 1 ");
  w.integer(nodes);
  w.text("\n2 ");
  w.integer(gmsh::SurfaceTag);
  w.text(" 0 ");
  w.integer(nodes);
  w.character('\n');
  for (std::int32_t node = 1; node <= nodes; ++node) {
    w.integer(node);
    w.character('\n');
  }
  meter.advance(static_cast<std::uint64_t>(nodes));
  writePointLines(w, meter, data.positions);
  w.text("$EndNodes\n");
}

void putElements(BlockWriter& w, ProgressMeter& meter, const MeshData& data) {
  const std::int32_t elements = data.mesh.elementCount();
  const std::uint64_t total =
      static_cast<std::uint64_t>(elements) + gmsh::edgeCount(*data.boundary);
  w.text("$Elements\n5 ");
  w.integer(total);
  w.text(" 1 ");
  w.integer(total);
  w.text("\n2 ");
  w.integer(gmsh::SurfaceTag);
  w.character(' ');
  w.integer(gmsh::QuadType);
  w.character(' ');
  w.integer(elements);
  w.character('\n');
  writeElementLines(w, meter, data.mesh, " ");
  std::int64_t tag = elements;
  for (const Side side : Sides) {
    const std::span<const Edge> edges = (*data.boundary)[side].edges;
    w.text("1 ");
    w.integer(sideTag(side));
    w.character(' ');
    w.integer(gmsh::LineType);
    w.character(' ');
    w.integer(edges.size());
    w.character('\n');
    tag = gmsh::writeEdgeLines(w, meter, edges, tag, {});
  }
  w.text("$EndElements\n");
}

}  // namespace

void writeGmsh(std::ostream& out, const MeshData& data, const WriteOptions& options) {
  checkMeshData(data, Format::Msh);
  const std::uint64_t edges = gmsh::edgeCount(*data.boundary);
  const auto nodes = static_cast<std::uint64_t>(data.mesh.nodeCount());
  ProgressMeter meter(options.progress,
                      2 * nodes + static_cast<std::uint64_t>(data.mesh.elementCount()) + edges);
  BlockWriter w(out, "msh");
  if (data.mesh.elementCount() == 0) {
    // What gmsh writes of an empty model: empty $Nodes and $Elements sections would need minimum
    // and maximum tags that gmsh takes for wrong whatever they are.
    w.text("$MeshFormat\n4.1 0 8\n$EndMeshFormat\n$Entities\n0 0 0 0\n$EndEntities\n");
  } else {
    putHeader(w, data);
    putNodes(w, meter, data);
    putElements(w, meter, data);
  }
  w.finish();
  meter.finish();
}

}  // namespace rectmesh::io
