/*
 * Adapts three kinds of mesh to the one block-reading interface that writers use. The grid and box
 * sources pass each request on to the object they refer to, turning a side's index into a Side or
 * Face and edges or quads into SideFace records. The stored-mesh source copies from arrays
 * instead, and finds the elements along its sides once, in its constructor, so later reads only
 * look them up. Each shape overrides just its own form of the element and position reads, and the
 * base versions of the other form throw.
 */
#include <rectmesh/io/mesh_source.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>

namespace rectmesh::io {

namespace {

// Index into a stored array of entry k of a block. Callers with numbers from 1 pass first - 1: for
// first = 5 and k = 2 the index is 6, which is node 7.
std::size_t at(std::int64_t offset, std::size_t k) { return static_cast<std::size_t>(offset) + k; }

// Only for the formats that hold sides: finding each side edge's element takes longer than
// writing a binary VTU file.
BoundaryFaces facesOf(const MeshData& data, bool sides) {
  // The null test must come before the dereference below.
  if (!sides || data.boundary == nullptr || data.mesh.elementCount() == 0) {
    return {};
  }
  return boundaryFaces(data.mesh, *data.boundary);
}

// An index beyond the last side ends the program, since the exception from at cannot leave a
// noexcept function.
Side sideOf(std::size_t side) noexcept { return Sides.at(side); }

Face faceOf(std::size_t side) noexcept { return Faces.at(side); }

}  // namespace

// The range test comes before faceOf, so an index of 6 or more gives "unknown" and never reaches
// the checked lookup.
std::string_view sideNameOf(std::size_t side) noexcept {
  // A box's faces keep a rectangle's sides' names and order, and add back and front.
  return side < Faces.size() ? faceName(faceOf(side)) : std::string_view("unknown");
}

void MeshSource::elementNodes(GlobalNumber /*first*/, std::span<GlobalNodeArray> /*out*/) const {
  throw std::logic_error("a mesh of hexahedra has no quadrilaterals to read");
}

void MeshSource::hexahedronNodes(GlobalNumber /*first*/, std::span<HexNodeArray> /*out*/) const {
  throw std::logic_error("a mesh of quadrilaterals has no hexahedra to read");
}

void MeshSource::nodePositions(GlobalNumber /*first*/, std::span<Point> /*out*/) const {
  throw std::logic_error("a mesh of hexahedra has no positions in the plane to read");
}

void MeshSource::nodePositionsInSpace(GlobalNumber /*first*/, std::span<Point3> /*out*/) const {
  throw std::logic_error("a mesh of quadrilaterals has no positions in space to read");
}

// The shape picks the overload: passing a quadrilateral mesh's single layer as a third axis would
// have it measured as hexahedra.
void requireWithinLimits(Format format, const MeshSource& source) {
  if (source.shape() == CellShape::Hexahedron) {
    requireWithinLimits(format, source.layers(), source.rows(), source.columns());
  } else {
    requireWithinLimits(format, source.rows(), source.columns());
  }
}

void GridSource::elementNodes(GlobalNumber first, std::span<GlobalNodeArray> out) const {
  described.elementNodes(first, out);
}

void GridSource::nodePositions(GlobalNumber first, std::span<Point> out) const {
  described.nodePositions(first, out);
}

std::int64_t GridSource::sideNodeCount(std::size_t side) const noexcept {
  return described.sideNodeCount(sideOf(side));
}

void GridSource::sideNodes(std::size_t side, std::int64_t offset,
                           std::span<GlobalNumber> out) const {
  described.sideNodes(sideOf(side), offset, out);
}

std::int64_t GridSource::sideFaceCount(std::size_t side) const noexcept {
  return described.sideEdgeCount(sideOf(side));
}

void GridSource::sideFaces(std::size_t side, std::int64_t offset, std::span<SideFace> out) const {
  std::vector<SideEdge> edges(out.size());
  described.sideEdges(sideOf(side), offset, edges);
  // An edge fills two of the four node places. The zeros are padding, not nodes, as numbers start
  // from 1; readers take only the first faceCorners() entries.
  std::transform(edges.begin(), edges.end(), out.begin(), [](const SideEdge& edge) {
    return SideFace{{edge.first, edge.second, 0, 0}, edge.element, edge.elementEdge};
  });
}

MeshDataSource::MeshDataSource(const MeshData& data, Format format)
    : stored(data), sides(data.boundary != nullptr && holdsSides(format)) {
  // The check comes before the search for faces, which already reads the mesh and its sets.
  checkMeshData(data, format);
  faces = facesOf(data, sides);
}

void MeshDataSource::elementNodes(GlobalNumber first, std::span<GlobalNodeArray> out) const {
  // Element numbers start from 1 and the view's indices from 0, so first = 5 with two entries
  // reads indices 4 and 5.
  auto index = static_cast<std::int32_t>(first - 1);
  for (GlobalNodeArray& corners : out) {
    const NodeArray nodes = stored.mesh.nodes(index++);
    for (std::size_t corner = 0; corner < nodes.size(); ++corner) {
      corners[corner] = nodes[corner];
    }
  }
}

void MeshDataSource::nodePositions(GlobalNumber first, std::span<Point> out) const {
  for (std::size_t k = 0; k < out.size(); ++k) {
    out[k] = stored.positions[at(first - 1, k)];
  }
}

// This and the other side reads dereference the boundary, so call them only when hasSides() is
// true.
std::int64_t MeshDataSource::sideNodeCount(std::size_t side) const noexcept {
  return static_cast<std::int64_t>((*stored.boundary)[sideOf(side)].nodes.size());
}

void MeshDataSource::sideNodes(std::size_t side, std::int64_t offset,
                               std::span<GlobalNumber> out) const {
  const std::vector<NodeNumber>& nodes = (*stored.boundary)[sideOf(side)].nodes;
  for (std::size_t k = 0; k < out.size(); ++k) {
    out[k] = nodes[at(offset, k)];
  }
}

std::int64_t MeshDataSource::sideFaceCount(std::size_t side) const noexcept {
  return static_cast<std::int64_t>((*stored.boundary)[sideOf(side)].edges.size());
}

void MeshDataSource::sideFaces(std::size_t side, std::int64_t offset,
                               std::span<SideFace> out) const {
  const std::vector<Edge>& edges = (*stored.boundary)[sideOf(side)].edges;
  // Runs parallel to edges: entry k holds the element of edge k, so one offset serves both. It is
  // filled only when the format holds sides.
  const std::vector<BoundaryFace>& along = faces[sideOf(side)];
  for (std::size_t k = 0; k < out.size(); ++k) {
    const Edge& edge = edges[at(offset, k)];
    const BoundaryFace& face = along[at(offset, k)];
    out[k] = {{edge.first, edge.second, 0, 0}, face.element, face.face};
  }
}

void BoxSource::hexahedronNodes(GlobalNumber first, std::span<HexNodeArray> out) const {
  described.elementNodes(first, out);
}

void BoxSource::nodePositionsInSpace(GlobalNumber first, std::span<Point3> out) const {
  described.nodePositions(first, out);
}

std::int64_t BoxSource::sideNodeCount(std::size_t side) const noexcept {
  return described.faceNodeCount(faceOf(side));
}

void BoxSource::sideNodes(std::size_t side, std::int64_t offset,
                          std::span<GlobalNumber> out) const {
  described.faceNodes(faceOf(side), offset, out);
}

std::int64_t BoxSource::sideFaceCount(std::size_t side) const noexcept {
  return described.faceQuadCount(faceOf(side));
}

void BoxSource::sideFaces(std::size_t side, std::int64_t offset, std::span<SideFace> out) const {
  std::vector<FaceQuad> quads(out.size());
  described.faceQuads(faceOf(side), offset, quads);
  // All four nodes keep their order, which carries the direction of the face's normal.
  std::transform(quads.begin(), quads.end(), out.begin(), [](const FaceQuad& quad) {
    return SideFace{quad.nodes, quad.element, quad.elementFace};
  });
}

}  // namespace rectmesh::io
