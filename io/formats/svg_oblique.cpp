#include <rectmesh/io/formats/svg_oblique.hpp>

#include <algorithm>
#include <vector>

#include <rectmesh/mesh/structured_mesh.hpp>

namespace rectmesh::io::svg {

namespace {

struct Shown {
  std::string_view name;
  // Among the source's sides (sideNameOf).
  std::size_t side;
  // The side's nodes (counter-clockwise seen from outside the box) to take for the corners as
  // seen from the lower left: a turn of them, since the projection keeps the way round of every
  // face it shows.
  std::array<std::size_t, 4> seen;
  // Those corners as steps (x, y, z) from the element's lowest node.
  std::array<std::array<std::int64_t, 3>, 4> steps;
};

// Top, S5: corners 3-4-8-7 of the hexahedron, (x,z) = (1,0) (0,0) (0,1) (1,1): the lower left as
// seen is (0,1), its third. Right, S4: 2-3-7-6, (y,z) = (0,0) (1,0) (1,1) (0,1): the lower left
// (0,1), its fourth. Front, S2: 5-6-7-8 already from the lower left.
constexpr std::array<Shown, 3> shown{{
    {"top", sideIndex(Side::Top), {2, 3, 0, 1}, {{{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}}}},
    {"right", sideIndex(Side::Right), {3, 0, 1, 2}, {{{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}}},
    {"front", 5, {0, 1, 2, 3}, {{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}}},
}};

const Shown& of(ShownFace face) noexcept { return shown.at(static_cast<std::size_t>(face)); }

// The positions of a box's cells from its lines: the same doubles its nodes' positions are.
void placeOnLines(const StructuredBox& box, const Shown& which, std::span<FaceCell> cells) {
  const std::int64_t columns = box.columns();
  const std::int64_t rows = box.rows();
  for (FaceCell& cell : cells) {
    const std::int64_t element = cell.element - 1;
    const std::array<std::int64_t, 3> lowest{element % columns, element / columns % rows,
                                             element / (columns * rows)};
    for (std::size_t corner = 0; corner < 4; ++corner) {
      const std::array<std::int64_t, 3>& step = which.steps.at(corner);
      cell.points.at(corner) =
          project({box.lines(0)[lowest[0] + step[0]], box.lines(1)[lowest[1] + step[1]],
                   box.lines(2)[lowest[2] + step[2]]});
    }
  }
}

// The positions of any source's cells: each node read once, in runs of consecutive numbers (a
// face's nodes lie in rows of them under most axis orders).
void placeByNodes(const MeshSource& source, std::span<FaceCell> cells) {
  std::vector<GlobalNumber> nodes;
  nodes.reserve(4 * cells.size());
  for (const FaceCell& cell : cells) {
    nodes.insert(nodes.end(), cell.nodes.begin(), cell.nodes.end());
  }
  std::sort(nodes.begin(), nodes.end());
  nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
  std::vector<Point3> positions(nodes.size());
  for (std::size_t run = 0; run < nodes.size();) {
    std::size_t end = run + 1;
    while (end < nodes.size() && nodes[end] == nodes[end - 1] + 1) {
      ++end;
    }
    source.nodePositions(nodes[run], std::span(positions).subspan(run, end - run));
    run = end;
  }
  for (FaceCell& cell : cells) {
    for (std::size_t corner = 0; corner < 4; ++corner) {
      const auto at = std::lower_bound(nodes.begin(), nodes.end(), cell.nodes.at(corner));
      cell.points.at(corner) = project(positions[static_cast<std::size_t>(at - nodes.begin())]);
    }
  }
}

}  // namespace

std::string_view nameOf(ShownFace face) noexcept { return of(face).name; }

std::int64_t cellCountOf(const MeshSource& source, ShownFace face) noexcept {
  return source.sideFaceCount(of(face).side);
}

void readFaceCells(const MeshSource& source, ShownFace face, std::int64_t offset,
                   std::span<FaceCell> out) {
  const Shown& which = of(face);
  std::vector<SideFace> faces(out.size());
  source.sideFaces(which.side, offset, faces);
  for (std::size_t k = 0; k < faces.size(); ++k) {
    out[k].element = faces[k].element;
    for (std::size_t corner = 0; corner < 4; ++corner) {
      out[k].nodes.at(corner) = faces[k].nodes.at(which.seen.at(corner));
    }
  }
  if (const StructuredBox* box = source.structured<3>()) {
    placeOnLines(*box, which, out);
  } else {
    placeByNodes(source, out);
  }
}

}  // namespace rectmesh::io::svg
