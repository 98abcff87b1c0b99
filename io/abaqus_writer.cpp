#include <rectmesh/io/abaqus_writer.hpp>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_set>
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

// The labels of the faces along a side, a bit per face.
unsigned labelsOf(std::span<const BoundaryFace> faces) {
  unsigned labels = 0;
  for (const BoundaryFace& found : faces) {
    labels |= 1U << found.face;
  }
  return labels;
}

// A side's elements with a subset per label, rather than one set, when their labels differ.
bool mixedLabels(std::span<const BoundaryFace> faces) { return std::popcount(labelsOf(faces)) > 1; }

// "*Elset, elset=NAME_elements" or, for the subset of one label, "..._elements_Sk".
void putElementSetName(BlockWriter& w, Side side, int label) {
  w.text(sideName(side));
  w.text("_elements");
  if (label >= 0) {
    w.character('_');
    w.text(faceLabels.at(static_cast<std::size_t>(label)));
  }
}

// A set's numbers, at most setEntriesPerLine a line.
void putEntries(BlockWriter& w, ProgressMeter& meter, std::span<const std::int32_t> entries) {
  for (std::size_t k = 0; k < entries.size(); ++k) {
    w.integer(entries[k]);
    const bool lineEnds = (k + 1) % setEntriesPerLine == 0 || k + 1 == entries.size();
    w.text(lineEnds ? "\n" : ", ");
  }
  meter.advance(entries.size());
}

// The element set of the elements of faces whose label is label (all of them for -1).
void putElementSet(BlockWriter& w, ProgressMeter& meter, Side side,
                   std::span<const BoundaryFace> faces, int label) {
  std::vector<std::int32_t> elements;
  elements.reserve(faces.size());
  // An element with two faces on one side (where a caller's side turns a corner) is listed once.
  std::unordered_set<std::int32_t> listed;
  for (const BoundaryFace& found : faces) {
    if ((label < 0 || found.face == label) && listed.insert(found.element).second) {
      elements.push_back(found.element);
    }
  }
  w.text("*Elset, elset=");
  putElementSetName(w, side, label);
  w.character('\n');
  putEntries(w, meter, elements);
}

// The element set NAME_elements of the elements along a side and the surface NAME over their
// faces on it, a data line "set, Sk" per label. Under any rule that lists corners
// counter-clockwise every element of a side has the same label there; when they differ, each
// label gets its own subset NAME_elements_Sk for its data line.
void putSideSurface(BlockWriter& w, ProgressMeter& meter, Side side,
                    std::span<const BoundaryFace> faces) {
  putElementSet(w, meter, side, faces, -1);
  const unsigned labels = labelsOf(faces);
  const bool mixed = mixedLabels(faces);
  for (int label = 0; mixed && label < 4; ++label) {
    if ((labels & (1U << label)) != 0) {
      putElementSet(w, meter, side, faces, label);
    }
  }
  w.text("*Surface, type=ELEMENT, name=");
  w.text(sideName(side));
  w.character('\n');
  for (int label = 0; label < 4; ++label) {
    if ((labels & (1U << label)) != 0) {
      putElementSetName(w, side, mixed ? label : -1);
      w.text(", ");
      w.text(faceLabels.at(static_cast<std::size_t>(label)));
      w.character('\n');
    }
  }
}

}  // namespace

void writeAbaqus(std::ostream& out, const MeshData& data, const WriteOptions& options) {
  checkMeshData(data);
  const std::int32_t elements = data.mesh.elementCount();
  // Found before anything is written, so that a boundary that is not the mesh's leaves out alone.
  const BoundaryFaces faces = boundaryFaces(data.mesh, *data.boundary);
  std::uint64_t setEntries = 0;
  for (const Side side : Sides) {
    const std::vector<BoundaryFace>& along = faces[side];
    setEntries += (*data.boundary)[side].nodes.size() + along.size() * (mixedLabels(along) ? 2 : 1);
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
