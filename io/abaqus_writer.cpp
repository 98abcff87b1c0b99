#include <rectmesh/io/abaqus_writer.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <rectmesh/io/block_writer.hpp>
#include <rectmesh/io/mesh_lines.hpp>
#include <rectmesh/io/progress.hpp>

namespace rectmesh::io {

namespace {

// Abaqus reads at most 16 entries on a data line of a set.
constexpr std::size_t setEntriesPerLine = 16;

void putNodeSet(BlockWriter& w, ProgressMeter& meter, Side side, const BoundarySets& boundary) {
  w.text("*Nset, nset=");
  w.text(sideName(side));
  w.character('\n');
  const std::vector<NodeNumber>& nodes = boundary[side].nodes;
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    w.integer(nodes[k]);
    const bool lineEnds = (k + 1) % setEntriesPerLine == 0 || k + 1 == nodes.size();
    w.text(lineEnds ? "\n" : ", ");
  }
  meter.advance(nodes.size());
}

}  // namespace

void writeAbaqus(std::ostream& out, const MeshData& data, const WriteOptions& options) {
  checkMeshData(data, Format::Inp);
  const std::int32_t elements = data.mesh.elementCount();
  std::uint64_t sideNodes = 0;
  for (const Side side : Sides) {
    sideNodes += (*data.boundary)[side].nodes.size();
  }
  ProgressMeter meter(options.progress,
                      data.positions.size() + static_cast<std::uint64_t>(elements) + sideNodes);
  BlockWriter w(out, "inp");

  w.text("*Heading\n");
  writeTitle(w, data.mesh);
  w.text("\n*Node\n");
  NodeNumber node = 0;
  for (const Point& point : data.positions) {
    w.integer(++node);
    w.text(", ");
    w.shortest(point.x);
    w.text(", ");
    w.shortest(point.y);
    w.character('\n');
    meter.advance();
  }
  // An element keyword needs at least one element under it.
  if (elements > 0) {
    w.text("*Element, type=CPS4\n");
    writeElementLines(w, meter, data.mesh, ", ");
    w.text("*Elset, elset=domain, generate\n1, ");
    w.integer(elements);
    w.text(", 1\n");
    for (const Side side : Sides) {
      putNodeSet(w, meter, side, *data.boundary);
    }
  }
  w.finish();
  meter.finish();
}

}  // namespace rectmesh::io
