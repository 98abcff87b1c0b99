/*
 * Presents a plane mesh held in memory as a source that hands out its contents in numbered ranges.
 * The constructor checks the data first and then derives the side faces. The reading methods rely
 * on that check and copy straight into the caller's spans, whose lengths set how much is read.
 * Elements and nodes are asked for by numbers from 1, side entries by offsets from 0.
 */
#include <rectmesh/io/mesh_source.hpp>

#include <algorithm>
#include <array>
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

Side sideOf(std::size_t side) noexcept { return AllSides.at(side); }

}  // namespace

std::string_view sideNameOf(std::size_t side) noexcept {
  // The range test comes first because at() throws for a larger index, which would end the program
  // in a noexcept function.
  return side < AllSides.size() ? sideName(sideOf(side)) : std::string_view("unknown");
}

void requireWithinLimits(Format format, const MeshSource& source) {
  if (source.dimension() == 3) {
    const std::array<NamedAxis, 3> axes{
        {{source.layers(), "layers"}, {source.rows(), "rows"}, {source.columns(), "columns"}}};
    requireWithinLimits(format, source.cellType(), axes);
  } else {
    const std::array<NamedAxis, 2> axes{{{source.rows(), "rows"}, {source.columns(), "columns"}}};
    requireWithinLimits(format, source.cellType(), axes);
  }
}

MeshDataSource::MeshDataSource(const MeshData& data, Format format)
    : stored(data), sides(data.boundary != nullptr && holdsSides(format)) {
  // Must precede facesOf, so that boundaryFaces gets only sides whose edges match the border
  // elements.
  checkMeshData(data, format);
  faces = facesOf(data, sides);
}

void MeshDataSource::elementNodes(GlobalNumber first, std::span<GlobalNumber> out) const {
  // With four nodes per element, first = 3 and a span of 8 read indices 2 and 3. The span's length
  // must be a multiple of NodesPerElement, or the last subspan would overrun it.
  auto index = static_cast<std::int32_t>(first - 1);
  for (std::size_t k = 0; k < out.size(); k += NodesPerElement) {
    const NodeArray nodes = stored.mesh.nodes(index++);
    std::copy(nodes.begin(), nodes.end(), out.subspan(k, NodesPerElement).begin());
  }
}

void MeshDataSource::nodePositions(GlobalNumber first, std::span<Point3> out) const {
  for (std::size_t k = 0; k < out.size(); ++k) {
    const Point& point = stored.positions[at(first - 1, k)];
    out[k] = {point.x, point.y, 0.0};
  }
}

// Dereferences the boundary untested, so the data must have one.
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
  // Entry k here must describe edge k of the same side, as one offset indexes both. The lists are
  // filled only when the format holds sides.
  const std::vector<BoundaryFace>& along = faces[sideOf(side)];
  for (std::size_t k = 0; k < out.size(); ++k) {
    const Edge& edge = edges[at(offset, k)];
    const BoundaryFace& face = along[at(offset, k)];
    out[k] = {{edge.first, edge.second}, face.element, face.face};
  }
}

}  // namespace rectmesh::io
