/*
 * Answers a writer's requests for ranges of nodes, elements and side faces from the cell and
 * position spans of a box. The constructor checks the data, then gathers each side's node list
 * once, so sideNodeCount and sideNodes only look at finished lists. Both that gathering and
 * sideFaces go through sideFaceCount, elementOf and quadCorners, which keeps a side's nodes and
 * its quadrilaterals in agreement. After construction the methods only read, filling spans the
 * caller owns.
 */
#include <rectmesh/io/box_data_source.hpp>

#include <algorithm>

#include <rectmesh/mesh/structured_mesh.hpp>

namespace rectmesh::io {

namespace {

std::size_t at(std::int64_t offset, std::size_t k) { return static_cast<std::size_t>(offset) + k; }

// Each side's quadrilateral as the corners (from 0, in HexCell's order) of its element, in
// SideFace's order: counter-clockwise seen from outside the box, as the cell table lists them.
std::span<const std::uint8_t> quadCorners(std::size_t side) noexcept {
  const CellInfo& hexahedron = cellInfo(CellType::Hexahedron);
  const auto face = static_cast<std::size_t>(elementFaceOf<3>(AllSides.at(side)));
  return std::span(hexahedron.faces.at(face)).first(hexahedron.faceNodeCount);
}

}  // namespace

BoxMeshDataSource::BoxMeshDataSource(const BoxMeshData& data) : stored(data) {
  // Must come before the loops below, which index the cells without a bounds check.
  checkBoxMeshData(data);
  // The node lists stay empty here, in step with sideFaceCount, which gives 0 for such a box.
  if (stored.nodeCount() == 0) {
    return;
  }
  for (std::size_t side = 0; side < faceNodes.size(); ++side) {
    std::vector<NodeNumber>& nodes = faceNodes.at(side);
    const std::int64_t quads = sideFaceCount(side);
    nodes.reserve(static_cast<std::size_t>(quads) * 4);
    for (std::int64_t k = 0; k < quads; ++k) {
      const HexCell& cell = stored.cells[static_cast<std::size_t>(elementOf(side, k))];
      for (const std::size_t corner : quadCorners(side)) {
        nodes.push_back(cell.nodes.at(corner));
      }
    }
    // Neighbouring quadrilaterals repeat their shared corners: a side of 2 × 2 gathers 16 numbers
    // for 9 nodes. unique drops only adjacent repeats, so the sort must come first; it also gives
    // the increasing order.
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    nodes.shrink_to_fit();
  }
}

void BoxMeshDataSource::elementNodes(GlobalNumber first, std::span<GlobalNumber> out) const {
  for (std::size_t k = 0; k < out.size(); k += HexNodesPerElement) {
    // first counts from 1 and k steps over node slots: with first = 3 and k = 8 this reads
    // cells[3], element 4. The length of out must be a multiple of HexNodesPerElement.
    const HexCell& cell = stored.cells[at(first - 1, k / HexNodesPerElement)];
    std::copy(cell.nodes.begin(), cell.nodes.end(), out.subspan(k, HexNodesPerElement).begin());
  }
}

void BoxMeshDataSource::nodePositions(GlobalNumber first, std::span<Point3> out) const {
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
  // Without this, a box of 0 layers, 2 rows and 3 columns would report 6 faces at Back with no
  // cells behind them.
  if (stored.nodeCount() == 0) {
    return 0;
  }
  const std::int64_t layers = stored.layers;
  const std::int64_t rows = stored.rows;
  const std::int64_t columns = stored.columns;
  switch (AllSides.at(side)) {
    case Side::Bottom:
    case Side::Top:
      return columns * layers;
    case Side::Right:
    case Side::Left:
      return rows * layers;
    case Side::Back:
    case Side::Front:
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
  switch (AllSides.at(side)) {
    case Side::Bottom:
      return offset % columns + layer * (offset / columns);
    case Side::Top:
      // With 3 columns and 2 rows, offset 4 is i = 1, k = 1 in the last row: 1 + 3 + 6 = element
      // 10.
      return offset % columns + columns * (rows - 1) + layer * (offset / columns);
    case Side::Left:
      // Here offset is already j + rows k, so it needs no splitting.
      return columns * offset;
    case Side::Right:
      return columns * offset + columns - 1;
    case Side::Back:
      return offset;
    case Side::Front:
      break;
  }
  return layer * (stored.layers - 1) + offset;
}

void BoxMeshDataSource::sideFaces(std::size_t side, std::int64_t offset,
                                  std::span<SideFace> out) const {
  const std::span<const std::uint8_t> corners = quadCorners(side);
  const std::int32_t elementFace = elementFaceOf<3>(AllSides.at(side));
  for (std::size_t k = 0; k < out.size(); ++k) {
    const std::int64_t element = elementOf(side, offset + static_cast<std::int64_t>(k));
    const HexCell& cell = stored.cells[static_cast<std::size_t>(element)];
    SideFace& face = out[k];
    // Clears what the caller's span held in entries the corner loop does not reach.
    face.nodes = {};
    for (std::size_t corner = 0; corner < corners.size(); ++corner) {
      face.nodes.at(corner) = cell.nodes.at(corners[corner]);
    }
    // elementOf counts from 0, element numbers from 1.
    face.element = element + 1;
    face.elementFace = elementFace;
  }
}

}  // namespace rectmesh::io
