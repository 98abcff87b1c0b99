#include <rectmesh/io/box_data_source.hpp>

#include <algorithm>

#include <rectmesh/mesh/box_faces.hpp>

namespace rectmesh::io {

namespace {

std::size_t at(std::int64_t offset, std::size_t k) { return static_cast<std::size_t>(offset) + k; }

// Each face's quadrilateral as the corners (from 0, in HexCell's order) of its element, in
// FaceQuad's order: counter-clockwise seen from outside the box. Indexed by Face.
constexpr std::array<std::array<std::size_t, 4>, 6> quadCorners{{
    {0, 1, 5, 4},  // bottom, S3
    {1, 2, 6, 5},  // right, S4
    {2, 3, 7, 6},  // top, S5
    {3, 0, 4, 7},  // left, S6
    {0, 3, 2, 1},  // back, S1
    {4, 5, 6, 7},  // front, S2
}};

}  // namespace

BoxMeshDataSource::BoxMeshDataSource(const BoxMeshData& data) : stored(data) {
  checkBoxMeshData(data);
  if (stored.nodeCount() == 0) {
    return;
  }
  for (std::size_t side = 0; side < faceNodes.size(); ++side) {
    std::vector<NodeNumber>& nodes = faceNodes.at(side);
    const std::int64_t quads = sideFaceCount(side);
    nodes.reserve(static_cast<std::size_t>(quads) * 4);
    for (std::int64_t k = 0; k < quads; ++k) {
      const HexCell& cell = stored.cells[static_cast<std::size_t>(elementOf(side, k))];
      for (const std::size_t corner : quadCorners.at(side)) {
        nodes.push_back(cell.nodes.at(corner));
      }
    }
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    nodes.shrink_to_fit();
  }
}

void BoxMeshDataSource::hexahedronNodes(GlobalNumber first, std::span<HexNodeArray> out) const {
  for (std::size_t k = 0; k < out.size(); ++k) {
    const HexCell& cell = stored.cells[at(first - 1, k)];
    std::copy(cell.nodes.begin(), cell.nodes.end(), out[k].begin());
  }
}

void BoxMeshDataSource::nodePositionsInSpace(GlobalNumber first, std::span<Point3> out) const {
  std::copy_n(stored.positions.begin() + (first - 1), out.size(), out.begin());
}

std::int64_t BoxMeshDataSource::sideNodeCount(std::size_t side) const noexcept {
  return static_cast<std::int64_t>(faceNodes.at(side).size());
}

void BoxMeshDataSource::sideNodes(std::size_t side, std::int64_t offset,
                                  std::span<GlobalNumber> out) const {
  const std::vector<NodeNumber>& nodes = faceNodes.at(side);
  std::copy_n(nodes.begin() + offset, out.size(), out.begin());
}

std::int64_t BoxMeshDataSource::sideFaceCount(std::size_t side) const noexcept {
  if (stored.nodeCount() == 0) {
    return 0;
  }
  const std::int64_t layers = stored.layers;
  const std::int64_t rows = stored.rows;
  const std::int64_t columns = stored.columns;
  switch (Faces.at(side)) {
    case Face::Bottom:
    case Face::Top:
      return columns * layers;
    case Face::Right:
    case Face::Left:
      return rows * layers;
    case Face::Back:
    case Face::Front:
      break;
  }
  return columns * rows;
}

std::int64_t BoxMeshDataSource::elementOf(std::size_t side, std::int64_t offset) const noexcept {
  // Elements are x fastest, then y, then z: element (i, j, k) is i + columns (j + rows k). Along
  // each face the offset runs over the two axes in the plane, the faster first, so that element
  // numbers increase with it.
  const std::int64_t rows = stored.rows;
  const std::int64_t columns = stored.columns;
  const std::int64_t layer = columns * rows;
  switch (Faces.at(side)) {
    case Face::Bottom:
      return offset % columns + layer * (offset / columns);
    case Face::Top:
      return offset % columns + columns * (rows - 1) + layer * (offset / columns);
    case Face::Left:
      return columns * offset;
    case Face::Right:
      return columns * offset + columns - 1;
    case Face::Back:
      return offset;
    case Face::Front:
      break;
  }
  return layer * (stored.layers - 1) + offset;
}

void BoxMeshDataSource::sideFaces(std::size_t side, std::int64_t offset,
                                  std::span<SideFace> out) const {
  const std::array<std::size_t, 4>& corners = quadCorners.at(side);
  const std::int32_t elementFace = elementFaceOf(Faces.at(side));
  for (std::size_t k = 0; k < out.size(); ++k) {
    const std::int64_t element = elementOf(side, offset + static_cast<std::int64_t>(k));
    const HexCell& cell = stored.cells[static_cast<std::size_t>(element)];
    SideFace& face = out[k];
    for (std::size_t corner = 0; corner < corners.size(); ++corner) {
      face.nodes.at(corner) = cell.nodes.at(corners.at(corner));
    }
    face.element = element + 1;
    face.elementFace = elementFace;
  }
}

}  // namespace rectmesh::io
