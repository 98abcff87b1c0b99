#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/element_node_check.hpp>

#include "grid_order_check.hpp"

namespace rectmesh::io {

namespace {

[[noreturn]] void refuse(const std::string& what) {
  throw std::invalid_argument("mesh data: " + what);
}

std::string number(std::int64_t value) { return std::to_string(value); }

std::string numberText(double value) {
  std::array<char, 32> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
  return {text.data(), result.ptr};
}

std::string edgeText(const Edge& edge) {
  // Appended piece by piece: g++ 12 -O3 sees a false overlap in "(" + std::to_string(...).
  std::string text = "(";
  text += number(edge.first);
  text += ", ";
  text += number(edge.second);
  text += ")";
  return text;
}

// Data is tested a block at a time without a branch (so in vector registers); only a block that
// fails is searched again for the first entry at fault, to name it.
constexpr std::int32_t blockLength = 4096;

void checkConnectivity(ConnectivityView mesh) {
  const std::int32_t elements = mesh.elementCount();
  const std::int32_t nodes = mesh.nodeCount();
  for (std::int32_t begin = 0; begin < elements; begin += blockLength) {
    const std::int32_t end = begin + std::min(blockLength, elements - begin);
    unsigned misfits = 0;
    for (std::int32_t index = begin; index < end; ++index) {
      misfits |= elementNodesMisfit(mesh.nodes(index), nodes);
    }
    if (misfits == 0) [[likely]] {
      continue;
    }
    for (std::int32_t index = begin; index < end; ++index) {
      const NodeArray corners = mesh.nodes(index);
      if (elementNodesMisfit(corners, nodes) != 0) {
        refuse("element " + number(std::int64_t{index} + 1) + " " +
               elementNodesFault(corners, nodes));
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

void checkPositions(std::span<const Point> positions) {
  for (std::size_t begin = 0; begin < positions.size(); begin += blockLength) {
    const std::span<const Point> block =
        positions.subspan(begin, std::min<std::size_t>(blockLength, positions.size() - begin));
    std::uint64_t misfits = 0;
    for (const Point& point : block) {
      misfits |= notFinite(point.x) | notFinite(point.y);
    }
    if (misfits >> 63U == 0) [[likely]] {
      continue;
    }
    for (std::size_t k = 0; k < block.size(); ++k) {
      const Point& point = block[k];
      if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
        const bool x = !std::isfinite(point.x);
        refuse("node " + number(static_cast<std::int64_t>(begin + k) + 1) + " is at " +
               (x ? "x = " : "y = ") + numberText(x ? point.x : point.y) +
               ": a position must be finite");
      }
    }
  }
}

// Where a side's edges lie: edge k (from 0, counter-clockwise) runs from corner `from` to corner
// `to` of element first + k × step, an element of the border row or column.
struct SideWalk {
  std::int32_t first;
  std::int32_t step;
  std::int32_t edges;
  std::size_t from;
  std::size_t to;
};

SideWalk walkOf(Side side, std::int32_t rows, std::int32_t columns) {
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

void checkInside(std::string_view side, NodeNumber node, std::int32_t nodes) {
  if (node < 1 || node > nodes) {
    refuse("the " + std::string(side) + " names node " + number(node) + ", outside 1 .. " +
           number(nodes));
  }
}

// A side is the mesh's when its edges are, in order, the outer edges of the border elements
// that gridPointNumbers puts along it, and its nodes are those edges' ends: what boundarySets
// gives, found by reading only the border elements.
void checkSide(ConnectivityView mesh, Side side, const BoundarySide& set) {
  const std::string name = std::string(sideName(side)) + " side";
  const std::int32_t nodes = mesh.nodeCount();
  for (const NodeNumber node : set.nodes) {
    checkInside(name, node, nodes);
  }
  for (const Edge& edge : set.edges) {
    checkInside(name, edge.first, nodes);
    checkInside(name, edge.second, nodes);
  }
  const SideWalk walk = walkOf(side, mesh.rows(), mesh.columns());
  const std::size_t edges = mesh.elementCount() == 0 ? 0 : static_cast<std::size_t>(walk.edges);
  const std::size_t sideNodes = edges == 0 ? 0 : edges + 1;
  if (set.edges.size() != edges || set.nodes.size() != sideNodes) {
    refuse("the " + name + " holds " + number(static_cast<std::int64_t>(set.nodes.size())) +
           " nodes and " + number(static_cast<std::int64_t>(set.edges.size())) +
           " edges, but the mesh's has " + number(static_cast<std::int64_t>(sideNodes)) +
           " nodes and " + number(static_cast<std::int64_t>(edges)) + " edges");
  }
  for (std::size_t k = 0; k < edges; ++k) {
    const std::int32_t index = walk.first + static_cast<std::int32_t>(k) * walk.step;
    const NodeArray corners = mesh.nodes(index);
    const Edge edge{corners.at(walk.from), corners.at(walk.to)};
    const auto element = [index] { return "element " + number(std::int64_t{index} + 1); };
    if (set.edges[k] != edge) {
      refuse("the " + name + "'s edge " + number(static_cast<std::int64_t>(k) + 1) + " " +
             edgeText(set.edges[k]) + " is not the " + std::string(sideName(side)) + " edge of " +
             element() + " " + edgeText(edge));
    }
    const auto checkNode = [&](std::size_t at, NodeNumber expected) {
      if (set.nodes[at] != expected) {
        refuse("the " + name + "'s node " + number(static_cast<std::int64_t>(at) + 1) +
               " is node " + number(set.nodes[at]) + ", not node " + number(expected) + " as in " +
               element());
      }
    };
    // Node k starts edge k; the last node ends the last edge.
    checkNode(k, edge.first);
    if (k + 1 == edges) {
      checkNode(k + 1, edge.second);
    }
  }
}

// The sides are those of the border elements by their places in element order, so they are the
// mesh's outer sides only if the elements are where that order says: element (i, j) with its
// corners at the grid points (i, j) to (i + 1, j + 1), one node at each grid point whichever
// elements reach it and one grid point for each node. Checked in one pass that holds the node at
// each grid point, then one over the grid points with a bit a node; the corners are in
// 1 .. nodes.
void checkElementOrder(ConnectivityView mesh) {
  const std::int64_t columns = mesh.columns();
  const std::int64_t alongX = columns + 1;
  // Each corner's offset from its element's lowest grid point, in the element's order (lower
  // left, lower right, upper right, upper left), as x + 2y, and the corner at each offset.
  const std::array<std::int64_t, 4> step{0, 1, alongX + 1, alongX};
  constexpr std::array<std::size_t, 4> cornerAtOffset{0, 1, 3, 2};
  // The first element in element order at a grid point, and which of its corners the point is.
  const auto firstAt = [&](std::size_t at) {
    const auto point = static_cast<std::int64_t>(at);
    const std::int64_t x = point % alongX;
    const std::int64_t y = point / alongX;
    const std::int64_t i = std::max<std::int64_t>(x - 1, 0);
    const std::int64_t j = std::max<std::int64_t>(y - 1, 0);
    return std::pair{i + columns * j,
                     cornerAtOffset.at(static_cast<std::size_t>((x - i) + 2 * (y - j)))};
  };
  const auto element = [](std::int64_t index) { return "element " + number(index + 1); };
  const char* const order =
      ": elements must be in element order, along a row first, each sharing its corners with "
      "its neighbours";
  const auto lowestOf = [&](std::int64_t index) {
    return index % columns + index / columns * alongX;
  };
  const auto cornersOf = [&](std::int64_t index) {
    return mesh.nodes(static_cast<std::int32_t>(index));
  };
  if (const auto fault =
          detail::misplacedCorner(static_cast<std::size_t>(mesh.nodeCount()), mesh.rows() * columns,
                                  step, cornersOf, lowestOf, firstAt, element, order)) {
    refuse(*fault);
  }
}

}  // namespace

void checkMeshData(const MeshData& data, Format format) {
  if (data.boundary == nullptr && holdsSides(format)) {
    refuse(std::string(formatName(format)) +
           " files hold the mesh's sides: the boundary sets must not be null");
  }
  const auto nodes = static_cast<std::size_t>(data.mesh.nodeCount());
  if (data.positions.size() != nodes) {
    refuse(number(static_cast<std::int64_t>(data.positions.size())) + " positions for a mesh of " +
           number(static_cast<std::int64_t>(nodes)) + " nodes");
  }
  checkConnectivity(data.mesh);
  checkPositions(data.positions);
  if (data.boundary != nullptr) {
    if (data.mesh.nodeCount() > 0) {
      checkElementOrder(data.mesh);
    }
    for (const Side side : sidesOf(2)) {
      checkSide(data.mesh, side, (*data.boundary)[side]);
    }
  }
}

}  // namespace rectmesh::io
