#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <rectmesh/io/mesh_data.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

#include <rectmesh/io/sources/grid_order_check.hpp>

namespace rectmesh::io {

namespace {

// How the refusals of a mesh of D dimensions name it and its order.
template <std::size_t D>
struct Words;

template <>
struct Words<2> {
  static constexpr std::string_view prefix = "mesh data: ";
  static constexpr std::string_view mesh = "mesh";
  static constexpr const char* order =
      ": elements must be in element order, along a row first, each sharing its corners with "
      "its neighbours";
};

template <>
struct Words<3> {
  static constexpr std::string_view prefix = "box mesh data: ";
  static constexpr std::string_view mesh = "box";
  static constexpr const char* order =
      ": cells must be in element order, x fastest, then y, then z, each sharing its corners "
      "with its neighbours";
};

template <std::size_t D>
[[noreturn]] void refuse(const std::string& what) {
  throw std::invalid_argument(std::string(Words<D>::prefix) + what);
}

std::string number(std::int64_t value) { return std::to_string(value); }

std::string numberText(double value) {
  std::array<char, 32> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
  return {text.data(), result.ptr};
}

std::string elementName(std::int64_t index) { return "element " + number(index + 1); }

std::string edgeText(const Edge& edge) {
  // Appended piece by piece: g++ 12 -O3 sees a false overlap in "(" + std::to_string(...).
  std::string text = "(";
  text += number(edge.first);
  text += ", ";
  text += number(edge.second);
  text += ")";
  return text;
}

// "3 x 2": the shape's counts, the slowest axis first.
template <std::size_t D>
std::string shapeText(const std::array<std::int32_t, D>& shape) {
  std::string text;
  for (std::size_t axis = D; axis-- > 0;) {
    text += number(shape.at(axis));
    if (axis > 0) {
      text += " x ";
    }
  }
  return text;
}

template <std::size_t D>
void checkSizes(const MeshData<D>& data) {
  constexpr std::array<const char*, 3> names{"columns", "rows", "layers"};
  for (std::size_t axis = D; axis-- > 0;) {
    if (data.shape.at(axis) < 0) {
      refuse<D>(std::string(names.at(axis)) + " is " + number(data.shape.at(axis)) +
                ": a size must not be negative");
    }
  }
  // The count saturates beyond 64 bits, which three factors of up to 2^31 pass.
  constexpr std::int64_t most = std::numeric_limits<NodeNumber>::max();
  if (data.nodeCount() > most) {
    refuse<D>("a " + std::string(Words<D>::mesh) + " of " + shapeText<D>(data.shape) +
              " elements has more nodes than 32-bit node numbers hold (" + number(most) + ")");
  }
}

// 0 when the corners are in 1 .. nodes and all different; without a branch, so that a loop over
// many cells can OR the results.
template <std::size_t N>
unsigned cornersMisfit(const std::array<NodeNumber, N>& nodeArray, std::int64_t nodes) noexcept {
  // One unsigned comparison a node: 0 and negative numbers wrap round to above any count.
  const auto count = static_cast<std::uint32_t>(nodes);
  const std::span<const NodeNumber, N> corners(nodeArray);
  unsigned misfit = 0;
  for (std::size_t a = 0; a < N; ++a) {
    misfit |= static_cast<std::uint32_t>(corners[a]) - 1U >= count ? 1U : 0U;
    for (std::size_t b = a + 1; b < N; ++b) {
      misfit |= corners[a] == corners[b] ? 1U : 0U;
    }
  }
  return misfit;
}

template <std::size_t N>
std::string cornersFault(const std::array<NodeNumber, N>& corners, std::int64_t nodes) {
  for (std::size_t corner = 0; corner < N; ++corner) {
    const NodeNumber node = corners.at(corner);
    if (node < 1 || node > nodes) {
      return "corner " + std::to_string(corner) + ": node " + number(node) + " is outside 1 .. " +
             number(nodes);
    }
  }
  for (std::size_t first = 0; first < N; ++first) {
    for (std::size_t second = first + 1; second < N; ++second) {
      if (corners.at(first) == corners.at(second)) {
        return "corners " + std::to_string(first) + " and " + std::to_string(second) + ": node " +
               number(corners.at(first)) + " appears twice in the element";
      }
    }
  }
  return {};
}

// Data is tested a block at a time without a branch (so in vector registers); only a block that
// fails is searched again for the first entry at fault, to name it.
constexpr std::size_t blockLength = 4096;

template <std::size_t D>
void checkCorners(std::span<const StoredCell<D>> cells, std::int64_t nodes) {
  for (std::size_t begin = 0; begin < cells.size(); begin += blockLength) {
    const std::span<const StoredCell<D>> block =
        cells.subspan(begin, std::min(blockLength, cells.size() - begin));
    unsigned misfits = 0;
    for (const StoredCell<D>& cell : block) {
      misfits |= cornersMisfit(cell.nodes, nodes);
    }
    if (misfits == 0) [[likely]] {
      continue;
    }
    for (std::size_t k = 0; k < block.size(); ++k) {
      if (cornersMisfit(block[k].nodes, nodes) != 0) {
        refuse<D>(elementName(static_cast<std::int64_t>(begin + k)) + " " +
                  cornersFault(block[k].nodes, nodes));
      }
    }
  }
}

// Bit 63 set for infinity and NaN, whose exponent bits are all set, and clear for every finite
// value: one added to the exponent carries out of it only when it is all ones.
std::uint64_t notFinite(double value) noexcept {
  constexpr std::uint64_t exponent = std::uint64_t{0x7ff} << 52U;
  return (std::bit_cast<std::uint64_t>(value) & exponent) + (std::uint64_t{1} << 52U);
}

std::uint64_t notFinite(const Point& point) noexcept {
  return notFinite(point.x) | notFinite(point.y);
}

std::uint64_t notFinite(const Point3& point) noexcept {
  return notFinite(point.x) | notFinite(point.y) | notFinite(point.z);
}

// The first coordinate of point that is not finite, named; z only in 3-D.
template <typename P>
std::pair<const char*, double> firstNotFinite(const P& point) {
  if (!std::isfinite(point.x)) {
    return {"x", point.x};
  }
  if (!std::isfinite(point.y)) {
    return {"y", point.y};
  }
  if constexpr (std::is_same_v<P, Point3>) {
    return {"z", point.z};
  }
  return {"y", point.y};
}

template <std::size_t D>
void checkPositions(std::span<const StoredPoint<D>> positions) {
  for (std::size_t begin = 0; begin < positions.size(); begin += blockLength) {
    const std::span<const StoredPoint<D>> block =
        positions.subspan(begin, std::min(blockLength, positions.size() - begin));
    std::uint64_t misfits = 0;
    for (const StoredPoint<D>& point : block) {
      misfits |= notFinite(point);
    }
    if (misfits >> 63U == 0) [[likely]] {
      continue;
    }
    for (std::size_t k = 0; k < block.size(); ++k) {
      if (notFinite(block[k]) >> 63U != 0) {
        const auto [axis, value] = firstNotFinite(block[k]);
        refuse<D>("node " + number(static_cast<std::int64_t>(begin + k) + 1) + " is at " + axis +
                  " = " + numberText(value) + ": a position must be finite");
      }
    }
  }
}

// The three corners next to each corner of a hexahedron in HexCell's order, in the order whose
// edges from it make a right-handed frame in a cell of positive volume.
constexpr std::array<std::array<std::size_t, 3>, HexNodesPerElement> neighbours{
    {{1, 3, 4}, {2, 0, 5}, {3, 1, 6}, {0, 2, 7}, {7, 5, 0}, {4, 6, 1}, {5, 7, 2}, {6, 4, 3}}};

// The Jacobian of the trilinear map at each corner, up to a positive factor: the triple product
// of the cell's edges from it. All eight positive is the usual test that the map does not fold.
std::array<double, HexNodesPerElement> cornerJacobians(const HexCell& cell,
                                                       std::span<const Point3> positions) {
  std::array<Point3, HexNodesPerElement> at{};
  for (std::size_t corner = 0; corner < at.size(); ++corner) {
    at.at(corner) = positions[static_cast<std::size_t>(cell.nodes.at(corner)) - 1];
  }
  std::array<double, HexNodesPerElement> jacobians{};
  for (std::size_t corner = 0; corner < at.size(); ++corner) {
    const Point3& from = at.at(corner);
    const auto edge = [&](std::size_t k) {
      const Point3& to = at.at(neighbours.at(corner).at(k));
      return Point3{to.x - from.x, to.y - from.y, to.z - from.z};
    };
    const Point3 a = edge(0);
    const Point3 b = edge(1);
    const Point3 c = edge(2);
    jacobians.at(corner) = (a.y * b.z - a.z * b.y) * c.x + (a.z * b.x - a.x * b.z) * c.y +
                           (a.x * b.y - a.y * b.x) * c.z;
  }
  return jacobians;
}

void checkVolumes(std::span<const HexCell> cells, std::span<const Point3> positions) {
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const std::array<double, HexNodesPerElement> jacobians = cornerJacobians(cells[k], positions);
    if (*std::min_element(jacobians.begin(), jacobians.end()) > 0.0) [[likely]] {
      continue;
    }
    const auto corner = static_cast<std::size_t>(
        std::find_if(jacobians.begin(), jacobians.end(), [](double j) { return !(j > 0.0); }) -
        jacobians.begin());
    refuse<3>(elementName(static_cast<std::int64_t>(k)) +
              " is inverted, flat or folded: its Jacobian at corner " + std::to_string(corner) +
              " is " + numberText(jacobians.at(corner)) + ", not positive");
  }
}

// Where a side's edges lie: edge k (from 0, counter-clockwise) runs from corner `from` to corner
// `to` of element first + k × step, an element of the border row or column; `from` is also the
// edge's face of the element (BoundaryFace).
struct SideWalk {
  std::int64_t first;
  std::int64_t step;
  std::int64_t edges;
  std::size_t from;
  std::size_t to;
};

SideWalk walkOf(Side side, std::int64_t rows, std::int64_t columns) {
  switch (side) {
    case Side::Bottom:
      return {0, 1, columns, 0, 1};
    case Side::Right:
      return {columns - 1, columns, rows, 1, 2};
    case Side::Top:
      return {rows * columns - 1, -1, columns, 2, 3};
    case Side::Left:
      return {(rows - 1) * columns, -columns, rows, 3, 0};
    case Side::Back:
    case Side::Front:
      break;
  }
  return {0, 0, 0, 0, 0};
}

void checkInside(std::string_view side, NodeNumber node, std::int64_t nodes) {
  if (node < 1 || node > nodes) {
    refuse<2>("the " + std::string(side) + " names node " + number(node) + ", outside 1 .. " +
              number(nodes));
  }
}

// A side is the mesh's when its edges are, in order, the outer edges of the border elements
// that gridPointNumbers puts along it, and its nodes are those edges' ends: what boundarySets
// gives, found by reading only the border elements.
void checkSide(const MeshData<2>& data, Side side, const BoundarySide& set) {
  const std::string name = std::string(sideName(side)) + " side";
  const std::int64_t nodes = data.nodeCount();
  for (const NodeNumber node : set.nodes) {
    checkInside(name, node, nodes);
  }
  for (const Edge& edge : set.edges) {
    checkInside(name, edge.first, nodes);
    checkInside(name, edge.second, nodes);
  }
  const SideWalk walk = walkOf(side, data.shape[1], data.shape[0]);
  const std::size_t edges = nodes == 0 ? 0 : static_cast<std::size_t>(walk.edges);
  const std::size_t sideNodes = edges == 0 ? 0 : edges + 1;
  if (set.edges.size() != edges || set.nodes.size() != sideNodes) {
    refuse<2>("the " + name + " holds " + number(static_cast<std::int64_t>(set.nodes.size())) +
              " nodes and " + number(static_cast<std::int64_t>(set.edges.size())) +
              " edges, but the mesh's has " + number(static_cast<std::int64_t>(sideNodes)) +
              " nodes and " + number(static_cast<std::int64_t>(edges)) + " edges");
  }
  for (std::size_t k = 0; k < edges; ++k) {
    const std::int64_t index = walk.first + static_cast<std::int64_t>(k) * walk.step;
    const NodeArray& corners = data.cells[static_cast<std::size_t>(index)].nodes;
    const Edge edge{corners.at(walk.from), corners.at(walk.to)};
    if (set.edges[k] != edge) {
      refuse<2>("the " + name + "'s edge " + number(static_cast<std::int64_t>(k) + 1) + " " +
                edgeText(set.edges[k]) + " is not the " + std::string(sideName(side)) +
                " edge of " + elementName(index) + " " + edgeText(edge));
    }
    const auto checkNode = [&](std::size_t at, NodeNumber expected) {
      if (set.nodes[at] != expected) {
        refuse<2>("the " + name + "'s node " + number(static_cast<std::int64_t>(at) + 1) +
                  " is node " + number(set.nodes[at]) + ", not node " + number(expected) +
                  " as in " + elementName(index));
      }
    };
    // Node k starts edge k; the last node ends the last edge.
    checkNode(k, edge.first);
    if (k + 1 == edges) {
      checkNode(k + 1, edge.second);
    }
  }
}

// Each corner's offset from its cell's lowest grid point, in the cell's order, as x + 2y + 4z,
// and the corner at each offset (the same list: corners 2 and 3 of each face cross).
template <std::size_t D>
constexpr auto cornerOffsets() {
  if constexpr (D == 2) {
    return std::array<std::size_t, 4>{0, 1, 3, 2};
  } else {
    return std::array<std::size_t, HexNodesPerElement>{0, 1, 3, 2, 4, 5, 7, 6};
  }
}

// The sides are taken from the cells' places in element order, so they are the mesh's outer
// sides only if the cells are where that order says: cell (i, j, k) with its corners at the grid
// points (i, j, k) to (i + 1, j + 1, k + 1), one node at each grid point whichever cells reach it
// and one grid point for each node. Checked in one pass that holds the node at each grid point,
// then one over the grid points with a bit a node; the cells' corners are in 1 .. nodes.
template <std::size_t D>
void checkElementOrder(const MeshData<D>& data, std::int64_t nodes) {
  // Grid points along each axis, and the stride of each axis among them.
  std::array<std::int64_t, D> points{};
  std::array<std::int64_t, D> stride{};
  std::array<std::int64_t, D> cellStride{};
  for (std::size_t axis = 0; axis < D; ++axis) {
    points.at(axis) = std::int64_t{data.shape.at(axis)} + 1;
    stride.at(axis) = axis == 0 ? 1 : stride.at(axis - 1) * points.at(axis - 1);
    cellStride.at(axis) = axis == 0 ? 1 : cellStride.at(axis - 1) * data.shape.at(axis - 1);
  }
  constexpr auto offsets = cornerOffsets<D>();
  std::array<std::int64_t, offsets.size()> step{};
  for (std::size_t corner = 0; corner < offsets.size(); ++corner) {
    for (std::size_t axis = 0; axis < D; ++axis) {
      step.at(corner) +=
          static_cast<std::int64_t>((offsets.at(corner) >> axis) & 1U) * stride.at(axis);
    }
  }
  // The first cell in element order at a grid point, and which of its corners the point is.
  const auto firstAt = [&](std::size_t at) {
    auto point = static_cast<std::int64_t>(at);
    std::int64_t cell = 0;
    std::size_t offset = 0;
    for (std::size_t axis = 0; axis < D; ++axis) {
      const std::int64_t along = point % points.at(axis);
      point /= points.at(axis);
      const std::int64_t lowest = std::max<std::int64_t>(along - 1, 0);
      cell += lowest * cellStride.at(axis);
      offset += static_cast<std::size_t>(along - lowest) << axis;
    }
    return std::pair{cell, offsets.at(offset)};
  };
  const auto lowestOf = [&](std::int64_t cell) {
    std::int64_t lowest = 0;
    for (std::size_t axis = 0; axis < D; ++axis) {
      lowest += cell % data.shape.at(axis) * stride.at(axis);
      cell /= data.shape.at(axis);
    }
    return lowest;
  };
  const auto cornersOf = [&](std::int64_t cell) {
    return data.cells[static_cast<std::size_t>(cell)].nodes;
  };
  const auto name = [](auto cell) { return elementName(static_cast<std::int64_t>(cell)); };
  if (const auto fault =
          detail::misplacedCorner(static_cast<std::size_t>(nodes), data.elementCount(), step,
                                  cornersOf, lowestOf, firstAt, name, Words<D>::order)) {
    refuse<D>(*fault);
  }
}

}  // namespace

template <std::size_t D>
void checkMeshData(const MeshData<D>& data, Format format) {
  if constexpr (D == 2) {
    if (data.boundary == nullptr && holdsSides(format)) {
      refuse<D>(std::string(formatName(format)) +
                " files hold the mesh's sides: the boundary sets must not be null");
    }
  } else if (data.boundary != nullptr) {
    refuse<D>("a box's faces are taken from its cells: the boundary sets must be null");
  }
  checkSizes(data);
  const std::int64_t nodes = data.nodeCount();
  if (static_cast<std::int64_t>(data.cells.size()) != data.elementCount()) {
    refuse<D>(number(static_cast<std::int64_t>(data.cells.size())) + " cells for a " +
              std::string(Words<D>::mesh) + " of " + shapeText<D>(data.shape) + " elements");
  }
  if (static_cast<std::int64_t>(data.positions.size()) != nodes) {
    refuse<D>(number(static_cast<std::int64_t>(data.positions.size())) + " positions for a " +
              std::string(Words<D>::mesh) + " of " + number(nodes) + " nodes");
  }
  checkCorners<D>(data.cells, nodes);
  checkPositions<D>(data.positions);
  if constexpr (D == 3) {
    checkVolumes(data.cells, data.positions);
  }
  if (nodes > 0 && (D == 3 || data.boundary != nullptr)) {
    checkElementOrder(data, nodes);
  }
  if constexpr (D == 2) {
    if (data.boundary != nullptr) {
      for (const Side side : sidesOf(2)) {
        checkSide(data, side, (*data.boundary)[side]);
      }
    }
  }
}

template void checkMeshData<2>(const MeshData<2>& data, Format format);
template void checkMeshData<3>(const MeshData<3>& data, Format format);

}  // namespace rectmesh::io
