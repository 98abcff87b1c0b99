/*
 * Serves nodes, elements and side faces of a mesh in ranges that the caller's span sizes, and
 * gives structured sources their arithmetic layout. For stored data the constructor runs the check
 * and, in 3-D, gathers each side's nodes into faceNodes, which the side node queries then read; in
 * the plane they read the stored boundary instead. Both the constructor and sideFaces reach border
 * elements through elementOf, whose arithmetic rests on shape. Node and element numbers count from
 * 1, while offsets along a side and indices into stored count from 0.
 */
#include <rectmesh/io/mesh_source.hpp>

#include <rectmesh/io/sources/structured_layout.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

namespace rectmesh::io {

namespace {

// The offset must not be negative, since the cast would wrap it to a huge index. Callers holding a
// number counted from 1 pass first - 1: first 5 and k 2 give index 6.
std::size_t at(std::int64_t offset, std::size_t k) { return static_cast<std::size_t>(offset) + k; }

// The side must be below AllSides.size(): a throw from at() inside a noexcept function ends the
// program.
Side sideOf(std::size_t side) noexcept { return AllSides.at(side); }

// Each box face's quadrilateral as the corners (from 0, in HexCell's order) of its element, in
// SideFace's order: counter-clockwise seen from outside the box, as the cell table lists them.
std::span<const std::uint8_t> quadCorners(std::size_t side) noexcept {
  const CellInfo& hexahedron = cellInfo(CellType::Hexahedron);
  const auto face = static_cast<std::size_t>(elementFaceOf<3>(sideOf(side)));
  // The span points into the cell table, cut to the nodes a hexahedron's face has, so no corners
  // are copied.
  return std::span(hexahedron.faces.at(face)).first(hexahedron.faceNodeCount);
}

}  // namespace

std::optional<StructuredLayout> MeshSource::layout() const { return std::nullopt; }

template <std::size_t D>
std::optional<StructuredLayout> StructuredSource<D>::layout() const {
  // The layout counts one element for each cell, so its element numbers hold only for the default
  // cell type.
  if (whole.cellType() != StructuredMesh<D>::defaultCellType) {
    return std::nullopt;
  }
  std::array<std::int64_t, D> cells{};
  for (std::size_t axis = 0; axis < D; ++axis) {
    cells.at(axis) = whole.cells(axis);
  }
  // The layout keeps pointers to the axis lines of whole, so it must not be used after that mesh
  // is gone.
  return layoutOf(whole, wholeBlock<D>(cells));
}

template class StructuredSource<2>;
template class StructuredSource<3>;

std::string_view sideNameOf(std::size_t side) noexcept {
  // The range is tested before sideOf, which cannot report a bad side by throwing.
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

// In 3-D sides is always true, as faces follow from the elements; in the plane it needs both a
// boundary and a format that holds sides.
template <std::size_t D>
MeshDataSource<D>::MeshDataSource(const MeshData<D>& data, Format format)
    : stored(data), sides(D == 3 || (data.boundary != nullptr && holdsSides(format))) {
  // Comes before the loops, which index stored.cells by shape and rely on the two agreeing.
  checkMeshData(data, format);
  // An empty 3-D mesh leaves the lists of faceNodes empty, so its sides count no nodes.
  if (D == 2 || stored.nodeCount() == 0) {
    return;
  }
  for (std::size_t side = 0; side < faceNodes.size(); ++side) {
    std::vector<NodeNumber>& nodes = faceNodes.at(side);
    const std::int64_t quads = sideFaceCount(side);
    // Room for four corners a quadrilateral, repeats included: a side of 2 x 2 quadrilaterals
    // pushes 16 numbers, of which 9 remain.
    nodes.reserve(static_cast<std::size_t>(quads) * 4);
    for (std::int64_t k = 0; k < quads; ++k) {
      const auto& cell = stored.cells[static_cast<std::size_t>(elementOf(side, k))];
      for (const std::size_t corner : quadCorners(side)) {
        nodes.push_back(cell.nodes.at(corner));
      }
    }
    // Neighbouring quadrilaterals share corners, and unique drops only adjacent repeats, so the
    // sort has to come first. It also leaves each side's nodes in increasing order.
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    nodes.shrink_to_fit();
  }
}

// The size of out must be a multiple of the corners of a cell, or the last subspan would run past
// its end. With 8 corners, first 5 and 16 places, cells 4 and 5 of stored are copied.
template <std::size_t D>
void MeshDataSource<D>::elementNodes(GlobalNumber first, std::span<GlobalNumber> out) const {
  constexpr std::size_t corners = std::tuple_size_v<decltype(StoredCell<D>::nodes)>;
  for (std::size_t k = 0; k < out.size(); k += corners) {
    const auto& nodes = stored.cells[at(first - 1, k / corners)].nodes;
    std::copy(nodes.begin(), nodes.end(), out.subspan(k, corners).begin());
  }
}

template <std::size_t D>
void MeshDataSource<D>::nodePositions(GlobalNumber first, std::span<Point3> out) const {
  if constexpr (D == 2) {
    for (std::size_t k = 0; k < out.size(); ++k) {
      const Point& point = stored.positions[at(first - 1, k)];
      out[k] = {point.x, point.y, 0.0};
    }
  } else {
    std::copy_n(stored.positions.begin() + (first - 1), out.size(), out.begin());
  }
}

template <std::size_t D>
std::int64_t MeshDataSource<D>::sideNodeCount(std::size_t side) const noexcept {
  // The plane reads through the boundary pointer, so it must be set; sides is false when it is
  // null.
  if constexpr (D == 2) {
    return static_cast<std::int64_t>((*stored.boundary)[sideOf(side)].nodes.size());
  } else {
    return static_cast<std::int64_t>(faceNodes.at(side).size());
  }
}

template <std::size_t D>
void MeshDataSource<D>::sideNodes(std::size_t side, std::int64_t offset,
                                  std::span<GlobalNumber> out) const {
  const std::vector<NodeNumber>& nodes =
      D == 2 ? (*stored.boundary)[sideOf(side)].nodes : faceNodes.at(side);
  std::copy_n(nodes.begin() + offset, out.size(), out.begin());
}

template <std::size_t D>
std::int64_t MeshDataSource<D>::sideFaceCount(std::size_t side) const noexcept {
  if constexpr (D == 2) {
    return static_cast<std::int64_t>((*stored.boundary)[sideOf(side)].edges.size());
  } else {
    // Answered before shape is read, so an empty mesh has no faces whatever its shape holds.
    if (stored.nodeCount() == 0) {
      return 0;
    }
    const std::int64_t layers = stored.shape[2];
    const std::int64_t rows = stored.shape[1];
    const std::int64_t columns = stored.shape[0];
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
}

// The result is an index from 0, and offset must be below sideFaceCount(side): a larger one lands
// on an element off that side.
template <std::size_t D>
std::int64_t MeshDataSource<D>::elementOf(std::size_t side, std::int64_t offset) const noexcept {
  const std::int64_t rows = stored.shape[1];
  const std::int64_t columns = stored.shape[0];
  const std::int64_t layer = columns * rows;
  if constexpr (D == 2) {
    // The check found edge k of a side on this border element, counter-clockwise.
    switch (AllSides.at(side)) {
      case Side::Bottom:
        return offset;
      case Side::Right:
        return columns - 1 + columns * offset;
      case Side::Top:
        // Top runs backwards from the last element. With 4 columns and 3 rows, offsets 0 to 3 give
        // 11, 10, 9, 8, and Left then starts at 8 and goes down to 4 and 0.
        return layer - 1 - offset;
      case Side::Left:
      case Side::Back:
      case Side::Front:
        break;
    }
    return layer - columns - columns * offset;
  } else {
    // Elements are x fastest, then y, then z: element (i, j, k) is i + columns (j + rows k).
    // Along each face the offset runs over the two axes in the plane, the faster first, so that
    // element numbers increase with it.
    switch (AllSides.at(side)) {
      case Side::Bottom:
        // The remainder is the step along x and the quotient the layer: with 4 columns and 3 rows,
        // offset 5 gives 1 + 12 = 13. Top adds the 8 elements of the rows below, giving 21.
        return offset % columns + layer * (offset / columns);
      case Side::Top:
        return offset % columns + columns * (rows - 1) + layer * (offset / columns);
      case Side::Left:
        // One product crosses layers too, because a layer is a whole number of rows: with 4
        // columns and 3 rows, offset 3 gives 12, the first element of layer 1.
        return columns * offset;
      case Side::Right:
        return columns * offset + columns - 1;
      case Side::Back:
        return offset;
      case Side::Front:
        break;
    }
    return layer * (stored.shape[2] - 1) + offset;
  }
}

template <std::size_t D>
void MeshDataSource<D>::sideFaces(std::size_t side, std::int64_t offset,
                                  std::span<SideFace> out) const {
  // One lookup serves the whole side, as its elements all meet the border with the same face.
  const std::int32_t elementFace = elementFaceOf<D>(AllSides.at(side));
  for (std::size_t k = 0; k < out.size(); ++k) {
    const std::int64_t element = elementOf(side, offset + static_cast<std::int64_t>(k));
    SideFace& face = out[k];
    // An edge fills only the first two entries, so the rest are cleared of whatever the caller's
    // memory held.
    face.nodes = {};
    if constexpr (D == 2) {
      const Edge& edge = (*stored.boundary)[sideOf(side)].edges[at(offset, k)];
      face.nodes.at(0) = edge.first;
      face.nodes.at(1) = edge.second;
    } else {
      const std::span<const std::uint8_t> corners = quadCorners(side);
      const HexCell& cell = stored.cells[static_cast<std::size_t>(element)];
      for (std::size_t corner = 0; corner < corners.size(); ++corner) {
        face.nodes.at(corner) = cell.nodes.at(corners[corner]);
      }
    }
    // elementOf counts from 0, the numbers handed out from 1.
    face.element = element + 1;
    face.elementFace = elementFace;
  }
}

template class MeshDataSource<2>;
template class MeshDataSource<3>;

}  // namespace rectmesh::io
