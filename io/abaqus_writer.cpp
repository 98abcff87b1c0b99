#include <rectmesh/io/abaqus_writer.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <rectmesh/io/block_writer.hpp>
#include <rectmesh/io/mesh_lines.hpp>
#include <rectmesh/io/progress.hpp>
#include <rectmesh/mesh/boundary_faces.hpp>

namespace rectmesh::io {

namespace {

// Abaqus reads at most 16 entries on a data line of a set.
constexpr std::size_t setEntriesPerLine = 16;

// The face labels of a four-node plane element, by face (corners 1-2, 2-3, 3-4, 4-1).
constexpr std::array<std::string_view, 4> faceLabels{"S1", "S2", "S3", "S4"};

// A set's numbers, at most setEntriesPerLine a line.
void putEntries(BlockWriter& w, ProgressMeter& meter, std::span<const std::int32_t> entries) {
  for (std::size_t k = 0; k < entries.size(); ++k) {
    w.integer(entries[k]);
    const bool lineEnds = (k + 1) % setEntriesPerLine == 0 || k + 1 == entries.size();
    w.text(lineEnds ? "\n" : ", ");
  }
  meter.advance(entries.size());
}

// The element set NAME_elements of the elements along a side, and the surface NAME over their
// faces on it. The data check holds every side to the mesh's own (each element's corners from its
// lower left, counter-clockwise), so the faces of one side share one label: S1 along the bottom,
// S2 right, S3 top, S4 left.
void putSideSurface(BlockWriter& w, ProgressMeter& meter, Side side,
                    std::span<const BoundaryFace> faces) {
  std::vector<std::int32_t> elements;
  elements.reserve(faces.size());
  for (const BoundaryFace& found : faces) {
    elements.push_back(found.element);
  }
  w.text("*Elset, elset=");
  w.text(sideName(side));
  w.text("_elements\n");
  putEntries(w, meter, elements);
  w.text("*Surface, type=ELEMENT, name=");
  w.text(sideName(side));
  w.character('\n');
  w.text(sideName(side));
  w.text("_elements, ");
  w.text(faceLabels.at(faces.front().face));
  w.character('\n');
}

}  // namespace

void writeAbaqus(std::ostream& out, const MeshData& data, const WriteOptions& options) {
  checkMeshData(data, Format::Inp);
  const std::int32_t elements = data.mesh.elementCount();
  // Found before anything is written, so that a boundary that is not the mesh's leaves out alone.
  const BoundaryFaces faces = boundaryFaces(data.mesh, *data.boundary);
  std::uint64_t setEntries = 0;
  for (const Side side : Sides) {
    const std::vector<BoundaryFace>& along = faces[side];
    setEntries += (*data.boundary)[side].nodes.size() + along.size();
  }
  ProgressMeter meter(options.progress,
                      data.positions.size() + static_cast<std::uint64_t>(elements) + setEntries);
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
      w.text("*Nset, nset=");
      w.text(sideName(side));
      w.character('\n');
      putEntries(w, meter, (*data.boundary)[side].nodes);
    }
    for (const Side side : Sides) {
      putSideSurface(w, meter, side, faces[side]);
    }
  }
  w.finish();
  meter.finish();
}

}  // namespace rectmesh::io
