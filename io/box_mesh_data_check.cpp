#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include <rectmesh/io/box_mesh_data.hpp>

#include "grid_order_check.hpp"

namespace rectmesh::io {

namespace {

[[noreturn]] void refuse(const std::string& what) {
  throw std::invalid_argument("box mesh data: " + what);
}

std::string number(std::int64_t value) { return std::to_string(value); }

std::string numberText(double value) {
  std::array<char, 32> text{};
  const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
  return {text.data(), result.ptr};
}

std::string elementName(std::size_t index) {
  return "element " + number(static_cast<std::int64_t>(index) + 1);
}

void checkSizes(const BoxMeshData& data) {
  for (const auto& [name, size] : {std::pair{"layers", data.layers}, std::pair{"rows", data.rows},
                                   std::pair{"columns", data.columns}}) {
    if (size < 0) {
      refuse(std::string(name) + " is " + number(size) + ": a size must not be negative");
    }
  }
  // The count saturates beyond 64 bits, which three factors of up to 2^31 pass.
  constexpr std::int64_t most = std::numeric_limits<NodeNumber>::max();
  if (data.nodeCount() > most) {
    refuse("a box of " + number(data.layers) + " x " + number(data.rows) + " x " +
           number(data.columns) + " elements has more nodes than 32-bit node numbers hold (" +
           number(most) + ")");
  }
}

// 0 when the corners are in 1 .. nodes and all different; without a branch, so that a loop over
// many cells can OR the results.
unsigned cornersMisfit(const HexNodeNumbers& corners, std::int64_t nodes) noexcept {
  const auto count = static_cast<std::uint32_t>(nodes);
  unsigned misfit = 0;
  for (std::size_t a = 0; a < corners.size(); ++a) {
    misfit |= static_cast<std::uint32_t>(corners[a]) - 1U >= count ? 1U : 0U;
    for (std::size_t b = a + 1; b < corners.size(); ++b) {
      misfit |= corners[a] == corners[b] ? 1U : 0U;
    }
  }
  return misfit;
}

std::string cornersFault(const HexNodeNumbers& corners, std::int64_t nodes) {
  for (std::size_t corner = 0; corner < corners.size(); ++corner) {
    const NodeNumber node = corners.at(corner);
    if (node < 1 || node > nodes) {
      return "corner " + std::to_string(corner) + ": node " + number(node) + " is outside 1 .. " +
             number(nodes);
    }
  }
  for (std::size_t first = 0; first < corners.size(); ++first) {
    for (std::size_t second = first + 1; second < corners.size(); ++second) {
      if (corners.at(first) == corners.at(second)) {
        return "corners " + std::to_string(first) + " and " + std::to_string(second) + ": node " +
               number(corners.at(first)) + " appears twice in the element";
      }
    }
  }
  return {};
}

// Cells are tested a block at a time without a branch; only a block that fails is searched again
// for the first cell at fault, to name it.
constexpr std::size_t blockLength = 4096;

void checkCorners(std::span<const HexCell> cells, std::int64_t nodes) {
  for (std::size_t begin = 0; begin < cells.size(); begin += blockLength) {
    const std::span<const HexCell> block =
        cells.subspan(begin, std::min(blockLength, cells.size() - begin));
    unsigned misfits = 0;
    for (const HexCell& cell : block) {
      misfits |= cornersMisfit(cell.nodes, nodes);
    }
    if (misfits == 0) [[likely]] {
      continue;
    }
    for (std::size_t k = 0; k < block.size(); ++k) {
      if (cornersMisfit(block[k].nodes, nodes) != 0) {
        refuse(elementName(begin + k) + " " + cornersFault(block[k].nodes, nodes));
      }
    }
  }
}

void checkPositions(std::span<const Point3> positions) {
  for (std::size_t k = 0; k < positions.size(); ++k) {
    const Point3& point = positions[k];
    if (std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z)) [[likely]] {
      continue;
    }
    const auto [axis, value] = !std::isfinite(point.x)   ? std::pair{"x", point.x}
                               : !std::isfinite(point.y) ? std::pair{"y", point.y}
                                                         : std::pair{"z", point.z};
    refuse("node " + number(static_cast<std::int64_t>(k) + 1) + " is at " + axis + " = " +
           numberText(value) + ": a position must be finite");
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
    refuse(elementName(k) + " is inverted, flat or folded: its Jacobian at corner " +
           std::to_string(corner) + " is " + numberText(jacobians.at(corner)) + ", not positive");
  }
}

// Each corner's offset from its cell's lowest grid point, in HexCell's order, as x + 2y + 4z, and
// the corner at each offset.
constexpr std::array<std::int64_t, HexNodesPerElement> cornerOffsets{0, 1, 3, 2, 4, 5, 7, 6};
constexpr std::array<std::size_t, HexNodesPerElement> cornerAtOffset{0, 1, 3, 2, 4, 5, 7, 6};

// The faces are taken from the cells' places in element order, so they are the box's outer faces
// only if the cells are where that order says: cell (i, j, k) with its corners at the grid points
// (i, j, k) to (i + 1, j + 1, k + 1), one node at each grid point whichever cells reach it and one
// grid point for each node. Checked in one pass that holds the node at each grid point, then one
// over the grid points with a bit a node; the cells' corners are in 1 .. nodes.
void checkElementOrder(const BoxMeshData& data, std::int64_t nodes) {
  const std::int64_t columns = data.columns;
  const std::int64_t rows = data.rows;
  const std::int64_t alongX = columns + 1;
  const std::int64_t plane = alongX * (rows + 1);
  const auto pointOffset = [&](std::int64_t offset) {
    return (offset & 1) + ((offset >> 1) & 1) * alongX + (offset >> 2) * plane;
  };
  std::array<std::int64_t, HexNodesPerElement> step{};
  std::transform(cornerOffsets.begin(), cornerOffsets.end(), step.begin(), pointOffset);
  // The first cell in element order at a grid point, and which of its corners the point is.
  const auto firstAt = [&](std::size_t at) {
    const auto point = static_cast<std::int64_t>(at);
    const std::int64_t x = point % alongX;
    const std::int64_t y = point / alongX % (rows + 1);
    const std::int64_t z = point / plane;
    const std::int64_t i = std::max<std::int64_t>(x - 1, 0);
    const std::int64_t j = std::max<std::int64_t>(y - 1, 0);
    const std::int64_t k = std::max<std::int64_t>(z - 1, 0);
    const auto offset = static_cast<std::size_t>((x - i) + 2 * (y - j) + 4 * (z - k));
    return std::pair{static_cast<std::size_t>(i + columns * (j + rows * k)),
                     cornerAtOffset.at(offset)};
  };
  const char* const order =
      ": cells must be in element order, x fastest, then y, then z, each sharing its corners "
      "with its neighbours";
  const auto lowestOf = [&](std::int64_t cell) {
    return cell % columns + cell / columns % rows * alongX + cell / (columns * rows) * plane;
  };
  const auto cornersOf = [&](std::int64_t cell) {
    return data.cells[static_cast<std::size_t>(cell)].nodes;
  };
  const auto name = [](auto cell) { return elementName(static_cast<std::size_t>(cell)); };
  if (const auto fault =
          detail::misplacedCorner(static_cast<std::size_t>(nodes), columns * rows * data.layers,
                                  step, cornersOf, lowestOf, firstAt, name, order)) {
    refuse(*fault);
  }
}

}  // namespace

void checkBoxMeshData(const BoxMeshData& data) {
  checkSizes(data);
  const std::int64_t nodes = data.nodeCount();
  const std::int64_t elements = std::int64_t{data.layers} * data.rows * data.columns;
  if (static_cast<std::int64_t>(data.cells.size()) != elements) {
    refuse(number(static_cast<std::int64_t>(data.cells.size())) + " cells for a box of " +
           number(data.layers) + " x " + number(data.rows) + " x " + number(data.columns) +
           " elements");
  }
  if (static_cast<std::int64_t>(data.positions.size()) != nodes) {
    refuse(number(static_cast<std::int64_t>(data.positions.size())) + " positions for a box of " +
           number(nodes) + " nodes");
  }
  checkCorners(data.cells, nodes);
  checkPositions(data.positions);
  checkVolumes(data.cells, data.positions);
  if (nodes > 0) {
    checkElementOrder(data, nodes);
  }
}

}  // namespace rectmesh::io
