#include <rectmesh/io/mesh_source.hpp>

#include <cstddef>

namespace rectmesh::io {

namespace {

std::size_t at(std::int64_t offset, std::size_t k) { return static_cast<std::size_t>(offset) + k; }

// Only for the formats that hold sides: finding each side edge's element takes longer than
// writing a binary VTU file.
BoundaryFaces facesOf(const MeshData& data, bool sides) {
  if (!sides || data.boundary == nullptr || data.mesh.elementCount() == 0) {
    return {};
  }
  return boundaryFaces(data.mesh, *data.boundary);
}

}  // namespace

void GridSource::elementNodes(GlobalNumber first, std::span<GlobalNodeArray> out) const {
  described.elementNodes(first, out);
}

void GridSource::nodePositions(GlobalNumber first, std::span<Point> out) const {
  described.nodePositions(first, out);
}

std::int64_t GridSource::sideNodeCount(Side side) const noexcept {
  return described.sideNodeCount(side);
}

void GridSource::sideNodes(Side side, std::int64_t offset, std::span<GlobalNumber> out) const {
  described.sideNodes(side, offset, out);
}

std::int64_t GridSource::sideEdgeCount(Side side) const noexcept {
  return described.sideEdgeCount(side);
}

void GridSource::sideEdges(Side side, std::int64_t offset, std::span<SideEdge> out) const {
  described.sideEdges(side, offset, out);
}

MeshDataSource::MeshDataSource(const MeshData& data, Format format)
    : stored(data), sides(data.boundary != nullptr && holdsSides(format)) {
  checkMeshData(data, format);
  faces = facesOf(data, sides);
}

void MeshDataSource::elementNodes(GlobalNumber first, std::span<GlobalNodeArray> out) const {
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

std::int64_t MeshDataSource::sideNodeCount(Side side) const noexcept {
  return static_cast<std::int64_t>((*stored.boundary)[side].nodes.size());
}

void MeshDataSource::sideNodes(Side side, std::int64_t offset, std::span<GlobalNumber> out) const {
  const std::vector<NodeNumber>& nodes = (*stored.boundary)[side].nodes;
  for (std::size_t k = 0; k < out.size(); ++k) {
    out[k] = nodes[at(offset, k)];
  }
}

std::int64_t MeshDataSource::sideEdgeCount(Side side) const noexcept {
  return static_cast<std::int64_t>((*stored.boundary)[side].edges.size());
}

void MeshDataSource::sideEdges(Side side, std::int64_t offset, std::span<SideEdge> out) const {
  const std::vector<Edge>& edges = (*stored.boundary)[side].edges;
  const std::vector<BoundaryFace>& along = faces[side];
  for (std::size_t k = 0; k < out.size(); ++k) {
    const Edge& edge = edges[at(offset, k)];
    const BoundaryFace& face = along[at(offset, k)];
    out[k] = {edge.first, edge.second, face.element, face.face};
  }
}

}  // namespace rectmesh::io
