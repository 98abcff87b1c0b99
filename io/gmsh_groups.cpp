#include <rectmesh/io/gmsh_groups.hpp>

namespace rectmesh::io::gmsh {

std::uint64_t edgeCount(const BoundarySets& boundary) noexcept {
  std::uint64_t edges = 0;
  for (const Side side : Sides) {
    edges += boundary[side].edges.size();
  }
  return edges;
}

void writePhysicalNames(BlockWriter& w) {
  w.text("$PhysicalNames\n5\n");
  for (const Side side : Sides) {
    w.text("1 ");
    w.integer(sideTag(side));
    w.text(" \"");
    w.text(sideName(side));
    w.text("\"\n");
  }
  w.text("2 ");
  w.integer(DomainGroup);
  w.text(" \"domain\"\n$EndPhysicalNames\n");
}

std::int64_t writeEdgeLines(BlockWriter& w, ProgressMeter& meter, std::span<const Edge> edges,
                            std::int64_t last, std::string_view afterNumber) {
  for (const Edge& edge : edges) {
    w.integer(++last);
    // An empty view may have no data, which BlockWriter::text must not copy from.
    if (!afterNumber.empty()) {
      w.text(afterNumber);
    }
    w.character(' ');
    w.integer(edge.first);
    w.character(' ');
    w.integer(edge.second);
    w.character('\n');
  }
  meter.advance(edges.size());
  return last;
}

}  // namespace rectmesh::io::gmsh
