#include <rectmesh/mesh/structured_mesh.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/mesh/detail/block_range.hpp>
#include <rectmesh/mesh/detail/box_numbering.hpp>
#include <rectmesh/mesh/detail/cell_lattice.hpp>

namespace rectmesh {

namespace {

template <std::size_t D>
using Lattice = detail::BoxNumbering<D>;

// The name a mesh of D dimensions goes by in its messages.
template <std::size_t D>
constexpr const char* ownerName = D == 2 ? "StructuredGrid" : "StructuredBox";

// The corners of a quadrilateral and of a hexahedron in CellInfo's order, as offsets (x, y, z)
// from the element's lowest grid point.
constexpr std::array<Lattice<2>::Index, 4> quadCorners{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
constexpr std::array<Lattice<3>::Index, 8> hexCorners{
    {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};

// How quadrilaterals and hexahedra sit on the node lattice: the offsets of a cell's corners from
// its grid box's lowest point. Calls use(corners) with the corners as a fixed-size array; the
// other types are CellLattice's (onGridPath).
template <std::size_t D, typename Use>
void withCorners(CellType /*type*/, Use&& use) {
  if constexpr (D == 2) {
    use(quadCorners);
  } else {
    use(hexCorners);
  }
}

// Quadrilaterals and hexahedra keep the lattice's own code paths; the other types of a
// dimension (triangles and quad9, tetrahedra and hexahedron27) are CellLattice's.
template <std::size_t D>
bool onGridPath(CellType type) noexcept {
  return type == StructuredMesh<D>::defaultCellType;
}

// The order of the cells of type: 1, or 2 for those with nodes at the grid's midpoints too.
std::int64_t orderOf(CellType type) noexcept { return cellInfo(type).order; }

// A side as the plane of its grid points: those at the lowest or the highest line of axis.
struct SidePlane {
  std::size_t axis = 0;
  bool upper = false;
};

constexpr SidePlane planeOf(Side side) noexcept {
  switch (side) {
    case Side::Bottom:
      return {1, false};
    case Side::Right:
      return {0, true};
    case Side::Top:
      return {1, true};
    case Side::Left:
      return {0, false};
    case Side::Back:
      return {2, false};
    case Side::Front:
      break;
  }
  return {2, true};
}

template <std::size_t D>
bool isSide(Side side) noexcept {
  const std::span<const Side> sides = sidesOf(static_cast<int>(D));
  return std::find(sides.begin(), sides.end(), side) != sides.end();
}

// In the plane the top and the left run counter-clockwise around the domain, against the
// numbers; every other side runs with them.
template <std::size_t D>
bool reversed(Side side) noexcept {
  return D == 2 && (side == Side::Top || side == Side::Left);
}

// Refuses a value that is none of the sides, as the writers refuse a value that is no format.
template <std::size_t D>
void requireSide(const char* what, Side side) {
  if (!isSide<D>(side)) {
    throw std::invalid_argument(std::string(ownerName<D>) + "::" + what +
                                ": no side has the value " +
                                std::to_string(static_cast<int>(side)));
  }
}

template <std::size_t D>
void requireRange(const char* operation, const char* items, std::int64_t first, std::size_t count,
                  std::int64_t lowest, std::int64_t highest) {
  detail::requireRange(ownerName<D>, operation, items, first, count, lowest, highest);
}

template <std::size_t D>
Lattice<D> boxOf(const StructuredMesh<D>& mesh) noexcept {
  typename Lattice<D>::Index cells{};
  for (std::size_t axis = 0; axis < D; ++axis) {
    cells.at(axis) = mesh.cells(axis);
  }
  return {cells, axisOrderAxes<D>(mesh.order())};
}

// The product of the counts along the axes other than axis.
template <std::size_t D>
std::int64_t acrossPlane(const std::array<std::int64_t, D>& counts, std::size_t axis) noexcept {
  std::int64_t product = 1;
  for (std::size_t other = 0; other < D; ++other) {
    if (other != axis) {
      product *= counts.at(other);
    }
  }
  return product;
}

// Calls walk(offset, out) for the positions offset .. offset + out.size() - 1 of a side of count
// items in increasing number; a reversed side's are those mirrored, turned round.
template <typename T, typename Walk>
void alongSide(bool backwards, std::int64_t count, std::int64_t offset, std::span<T> out,
               Walk&& walk) {
  if (!backwards) {
    walk(offset, out);
    return;
  }
  walk(count - offset - static_cast<std::int64_t>(out.size()), out);
  std::reverse(out.begin(), out.end());
}

std::string cellName(CellType type) { return std::string(cellInfo(type).name); }

template <std::size_t D>
detail::CellLattice<D> cellsOf(const StructuredMesh<D>& mesh) noexcept {
  typename detail::CellLattice<D>::Index cells{};
  for (std::size_t axis = 0; axis < D; ++axis) {
    cells.at(axis) = mesh.cells(axis);
  }
  return {mesh.cellType(), cells, axisOrderAxes<D>(mesh.order())};
}

// The lattice the nodes of mesh lie on: its grid points, refined once for second-order cells.
template <std::size_t D>
Lattice<D> nodeLatticeOf(const StructuredMesh<D>& mesh) noexcept {
  typename Lattice<D>::Index points{};
  for (std::size_t axis = 0; axis < D; ++axis) {
    points.at(axis) = mesh.cells(axis) * orderOf(mesh.cellType());
  }
  return {points, axisOrderAxes<D>(mesh.order())};
}

}  // namespace

template <std::size_t D>
StructuredMesh<D>::StructuredMesh(AxisOrder order, std::array<AxisLines, D> lines,
                                  CellType cellType)
    : type(cellType), axisOrder(order), axisLines(std::move(lines)) {
  if (std::find(AxisOrders.begin(), AxisOrders.end(), order) == AxisOrders.end()) {
    throw std::invalid_argument(std::string(ownerName<D>) + ": no axis order has the value " +
                                std::to_string(static_cast<int>(order)));
  }
  if (dimensionOf(order) != static_cast<int>(D)) {
    throw std::invalid_argument(std::string(ownerName<D>) + ": the axis order " +
                                std::string(axisOrderName(order)) + " numbers no mesh of " +
                                std::to_string(D) + " dimensions");
  }
  if (cellInfo(cellType).dimension != static_cast<int>(D)) {
    throw std::invalid_argument(std::string(ownerName<D>) + ": " + cellName(cellType) +
                                " cells do not fill a mesh of " + std::to_string(D) +
                                " dimensions");
  }
  // Second-order cells have a node at every grid point and every midpoint between two: 2n + 1
  // along an axis of n cells. Split boxes give more elements than there are grid points.
  const std::int64_t pointsPerCell = orderOf(cellType);
  std::int64_t nodes = 1;
  std::int64_t elements = cellsPerGridBox(cellType);
  bool nodesOverflow = false;
  bool elementsOverflow = false;
  for (std::size_t axis = 0; axis < D; ++axis) {
    std::int64_t along = 0;
    nodesOverflow = nodesOverflow || __builtin_mul_overflow(cells(axis), pointsPerCell, &along) ||
                    __builtin_add_overflow(along, 1, &along) ||
                    __builtin_mul_overflow(nodes, along, &nodes);
    elementsOverflow = elementsOverflow || __builtin_mul_overflow(elements, cells(axis), &elements);
  }
  if (nodesOverflow || elementsOverflow) {
    const std::string shape =
        D == 2 ? std::to_string(rows()) + " rows and " + std::to_string(columns()) + " columns"
               : std::to_string(layers()) + " layers, " + std::to_string(rows()) + " rows and " +
                     std::to_string(columns()) + " columns";
    const std::string what = nodesOverflow ? "nodes" : cellName(cellType) + " cells";
    throw std::length_error(std::string(ownerName<D>) + ": the " + what + " of " + shape +
                            " do not fit a 64-bit number");
  }
}

template <std::size_t D>
GlobalNumber StructuredMesh<D>::elementCount() const noexcept {
  GlobalNumber count = cellsPerGridBox(type);
  for (std::size_t axis = 0; axis < D; ++axis) {
    count *= cells(axis);
  }
  return count;
}

template <std::size_t D>
GlobalNumber StructuredMesh<D>::nodeCount() const noexcept {
  const std::int64_t order = orderOf(type);
  GlobalNumber count = 1;
  for (std::size_t axis = 0; axis < D; ++axis) {
    count *= (cells(axis) * order) + 1;
  }
  return count;
}

template <std::size_t D>
GlobalNumber StructuredMesh<D>::nodeAt(const Index& point) const {
  bool inside = true;
  std::string at;
  std::string within;
  const std::int64_t order = orderOf(type);
  for (std::size_t axis = 0; axis < D; ++axis) {
    inside = inside && point.at(axis) >= 0 && point.at(axis) <= cells(axis) * order;
    at += (axis > 0 ? ", " : "") + std::to_string(point.at(axis));
    within += (axis > 0 ? ", 0 .. " : "0 .. ") + std::to_string(cells(axis) * order);
  }
  if (!inside) {
    throw std::out_of_range(std::string(ownerName<D>) +
                            "::nodeAt: " + (order == 1 ? "grid point (" : "lattice point (") + at +
                            ") is outside (" + within + ")");
  }
  return order == 1 ? boxOf(*this).node(point) : nodeLatticeOf(*this).node(point);
}

template <std::size_t D>
void StructuredMesh<D>::elementNodes(GlobalNumber first, std::span<GlobalNumber> out) const {
  const std::size_t nodes = cellInfo(type).nodes;
  if (out.size() % nodes != 0) {
    throw std::invalid_argument(std::string(ownerName<D>) +
                                "::elementNodes: " + std::to_string(out.size()) +
                                " numbers are no whole number of " + cellName(type) + " cells");
  }
  requireRange<D>("elementNodes", "elements", first, out.size() / nodes, 1, elementCount());
  if (!onGridPath<D>(type)) {
    cellsOf(*this).elementNodes(first, out);
    return;
  }
  withCorners<D>(type,
                 [&](const auto& corners) { boxOf(*this).elementNodes(first, out, corners); });
}

// The nodes of second-order cells: on the grid's lines at even lattice points, at the midpoint
// of the two lines either side at odd ones.
template <std::size_t D>
void secondOrderPositions(const StructuredMesh<D>& mesh, GlobalNumber first,
                          std::span<Point3> out) {
  const Lattice<D> lattice = nodeLatticeOf(mesh);
  const std::size_t fastest = lattice.order()[0];
  const auto coordinate = [&mesh](std::size_t axis, std::int64_t index) {
    const AxisLines& lines = mesh.lines(axis);
    const std::int64_t line = index / 2;
    return index % 2 == 0 ? lines[line] : std::midpoint(lines[line], lines[line + 1]);
  };
  lattice.forEachNodeRun(
      first, out.size(),
      [&](std::size_t offset, std::size_t length, const typename Lattice<D>::Index& start) {
        std::array<double, 3> at{};
        for (std::size_t axis = 0; axis < D; ++axis) {
          at.at(axis) = coordinate(axis, start.at(axis));
        }
        std::int64_t index = start.at(fastest);
        for (Point3& position : out.subspan(offset, length)) {
          at.at(fastest) = coordinate(fastest, index++);
          position = Point3{at[0], at[1], at[2]};
        }
      });
}

template <std::size_t D>
void StructuredMesh<D>::nodePositions(GlobalNumber first, std::span<Point3> out) const {
  requireRange<D>("nodePositions", "nodes", first, out.size(), 1, nodeCount());
  if (orderOf(type) != 1) {
    secondOrderPositions(*this, first, out);
    return;
  }
  const Lattice<D> box = boxOf(*this);
  const std::size_t fastest = box.order()[0];
  const AxisLines& fastLines = lines(fastest);
  // A block longer than a run along the fast axis meets its lines again in every run: it works
  // them out once (a graded line costs a few exponentials), in memory no larger than the block.
  std::vector<double> fastCache;
  const auto fastCount = static_cast<std::size_t>(fastLines.cells()) + 1;
  if (fastCount <= out.size() / 2) {
    fastCache.resize(fastCount);
    fastLines.fill(0, fastCache);
  }
  box.forEachNodeRun(
      first, out.size(),
      [&](std::size_t offset, std::size_t length, const typename Lattice<D>::Index& start) {
        // Where the run starts; only the fast coordinate moves along it.
        std::array<double, 3> at{};
        for (std::size_t axis = 0; axis < D; ++axis) {
          at.at(axis) = lines(axis)[start.at(axis)];
        }
        const std::span<Point3> run = out.subspan(offset, length);
        const std::int64_t from = start.at(fastest);
        // Each point made whole from values in registers: storing one coordinate
        // into a point and copying it would stall on the store of that
        // coordinate, point after point.
        const auto fill = [&](auto place) {
          if (!fastCache.empty()) {
            const auto cached = static_cast<std::size_t>(from);
            for (std::size_t k = 0; k < length; ++k) {
              run[k] = place(fastCache[cached + k]);
            }
          } else {
            for (std::size_t k = 0; k < length; ++k) {
              run[k] = place(fastLines[from + static_cast<std::int64_t>(k)]);
            }
          }
        };
        switch (fastest) {
          case 0:
            fill([&at](double x) { return Point3{x, at[1], at[2]}; });
            break;
          case 1:
            fill([&at](double y) { return Point3{at[0], y, at[2]}; });
            break;
          default:
            fill([&at](double z) { return Point3{at[0], at[1], z}; });
        }
      });
}

template <std::size_t D>
std::int64_t StructuredMesh<D>::sideNodeCount(Side side) const noexcept {
  return isSide<D>(side) ? acrossPlane<D>(nodeLatticeOf(*this).nodesAlong(), planeOf(side).axis)
                         : 0;
}

template <std::size_t D>
std::int64_t StructuredMesh<D>::sideFaceCount(Side side) const noexcept {
  if (!isSide<D>(side)) {
    return 0;
  }
  return onGridPath<D>(type) ? acrossPlane<D>(boxOf(*this).cells(), planeOf(side).axis)
                             : cellsOf(*this).sideFaceCount(side);
}

template <std::size_t D>
void StructuredMesh<D>::sideNodes(Side side, std::int64_t offset,
                                  std::span<GlobalNumber> out) const {
  requireSide<D>("sideNodes", side);
  const std::int64_t count = sideNodeCount(side);
  requireRange<D>("sideNodes", "nodes", offset, out.size(), 0, count - 1);
  const Lattice<D> box = nodeLatticeOf(*this);
  const SidePlane plane = planeOf(side);
  const std::int64_t level = plane.upper ? box.cells().at(plane.axis) : 0;
  alongSide(reversed<D>(side), count, offset, out,
            [&](std::int64_t from, std::span<GlobalNumber> into) {
              box.forEachPlaneNodeRun(
                  plane.axis, level, from, into.size(),
                  [&](std::size_t at, std::size_t length, const typename Lattice<D>::Index& start,
                      std::size_t alongAxis) {
                    const std::int64_t step = box.stride().at(alongAxis);
                    GlobalNumber node = box.node(start);
                    for (GlobalNumber& entry : into.subspan(at, length)) {
                      entry = node;
                      node += step;
                    }
                  });
            });
}

template <std::size_t D>
void StructuredMesh<D>::sideFaces(Side side, std::int64_t offset, std::span<SideFace> out) const {
  requireSide<D>("sideFaces", side);
  const std::int64_t count = sideFaceCount(side);
  requireRange<D>("sideFaces", "faces", offset, out.size(), 0, count - 1);
  if (!onGridPath<D>(type)) {
    // The lattice runs a side of the plane counter-clockwise around the domain itself.
    cellsOf(*this).sideFaces(side, offset, out);
    return;
  }
  const Lattice<D> box = boxOf(*this);
  const SidePlane plane = planeOf(side);
  const std::int64_t level = plane.upper ? box.cells().at(plane.axis) - 1 : 0;
  const std::int32_t elementFace = elementFaceOf<D>(side);
  const CellInfo& info = cellInfo(type);
  const std::span<const std::uint8_t> faceNodes =
      std::span(info.faces.at(static_cast<std::size_t>(elementFace))).first(info.faceNodeCount);
  // The face's nodes as number differences from the element's lowest grid point.
  std::array<std::int64_t, MaxFaceNodes> delta{};
  withCorners<D>(type, [&](const auto& corners) {
    const auto corner = box.cornerOffsets(corners);
    std::transform(faceNodes.begin(), faceNodes.end(), delta.begin(),
                   [&corner](std::uint8_t index) { return corner.at(index); });
  });
  // Each face made whole from a loop of the face's node count, fixed when compiled.
  const auto walk = [&]<std::size_t N>() {
    alongSide(reversed<D>(side), count, offset, out,
              [&](std::int64_t from, std::span<SideFace> into) {
                box.forEachPlaneElementRun(
                    plane.axis, level, from, into.size(),
                    [&](std::size_t at, std::size_t length, const typename Lattice<D>::Index& start,
                        std::size_t alongAxis) {
                      const std::int64_t nodeStep = box.stride().at(alongAxis);
                      const std::int64_t elementStep = box.elementStride().at(alongAxis);
                      GlobalNumber base = box.node(start);
                      GlobalNumber element = box.element(start);
                      const std::span<const std::int64_t, MaxFaceNodes> offsets(delta);
                      for (SideFace& entry : into.subspan(at, length)) {
                        const std::span<GlobalNumber, MaxFaceNodes> nodes(entry.nodes);
                        for (std::size_t k = 0; k < N; ++k) {
                          nodes[k] = base + offsets[k];
                        }
                        std::fill(nodes.begin() + N, nodes.end(), GlobalNumber{0});
                        entry.element = element;
                        entry.elementFace = elementFace;
                        base += nodeStep;
                        element += elementStep;
                      }
                    });
              });
  };
  withCellCount<&CellInfo::faceNodeCount>(faceNodes.size(), walk);
}

template <std::size_t D>
std::int64_t StructuredMesh<D>::bandwidth() const noexcept {
  // Every cell of a type lies in one grid box and holds its lowest and its highest node (both
  // triangles and all six tetrahedra run along the box's main diagonal): the box's span.
  return nodeLatticeOf(*this).bandwidth() * orderOf(type);
}

namespace {

// The profile of mesh, exact. The smallest node sharing a cell with the node at lattice point p
// is the lowest point of the grid boxes around p, for every cell type: each cell of a box holds
// the box's lowest point, and each point of a box lies in one of its cells. That point is, axis
// by axis, p less 0 on the first line, 1 on the other grid lines (first order), or, on the lattice
// refined once, 1 at a midpoint and 2 on a grid line past the first: of 2n + 1 points, 3n in all.
template <std::size_t D>
detail::WideCount wideProfileOf(const StructuredMesh<D>& mesh) noexcept {
  const Lattice<D> lattice = nodeLatticeOf(mesh);
  const detail::WideCount sum = lattice.wideProfile();
  // The refined lattice's own profile counts 2n along an axis where the cells count 3n.
  return orderOf(mesh.cellType()) == 1 ? sum : sum / 2 * 3;
}

}  // namespace

template <std::size_t D>
std::int64_t StructuredMesh<D>::profile() const {
  const detail::WideCount sum = wideProfileOf(*this);
  if (sum > static_cast<detail::WideCount>(std::numeric_limits<std::int64_t>::max())) {
    throw std::overflow_error(std::string(ownerName<D>) + ": the profile does not fit 64 bits");
  }
  return static_cast<std::int64_t>(sum);
}

template <std::size_t D>
std::string StructuredMesh<D>::profileDigits() const {
  return detail::decimalDigits(wideProfileOf(*this));
}

template <std::size_t D>
GridGeometry StructuredMesh<D>::geometry() const requires(D == 2) {
  requireThirtyTwoBits("geometry");
  const auto linesOf = [](const AxisLines& axis) {
    std::vector<double> all(static_cast<std::size_t>(axis.cells()) + 1);
    axis.fill(0, all);
    return all;
  };
  return GridGeometry::explicitLines(static_cast<std::int32_t>(rows()),
                                     static_cast<std::int32_t>(columns()), linesOf(lines(0)),
                                     linesOf(lines(1)));
}

template <std::size_t D>
std::vector<HexCell> StructuredMesh<D>::hexahedra() const requires(D == 3) {
  requireCells(CellType::Hexahedron, "hexahedra");
  requireThirtyTwoBits("hexahedra");
  std::vector<HexCell> all(static_cast<std::size_t>(elementCount()));
  // In blocks, so that the 64-bit corners never take more than a few pages.
  constexpr std::size_t blockLength = 1024;
  std::vector<GlobalNumber> block(std::min(blockLength, all.size()) * HexNodesPerElement);
  for (std::size_t done = 0; done < all.size(); done += blockLength) {
    const std::size_t length = std::min(blockLength, all.size() - done);
    const std::span<GlobalNumber> part = std::span(block).first(length * HexNodesPerElement);
    elementNodes(static_cast<GlobalNumber>(done) + 1, part);
    for (std::size_t k = 0; k < length; ++k) {
      std::transform(part.begin() + static_cast<std::ptrdiff_t>(k * HexNodesPerElement),
                     part.begin() + static_cast<std::ptrdiff_t>((k + 1) * HexNodesPerElement),
                     all[done + k].nodes.begin(),
                     [](GlobalNumber node) { return static_cast<NodeNumber>(node); });
    }
  }
  return all;
}

template <std::size_t D>
void StructuredMesh<D>::requireThirtyTwoBits(const char* what) const {
  if (nodeCount() > std::numeric_limits<NodeNumber>::max()) {
    throw std::length_error(std::string(ownerName<D>) + "::" + what + ": " +
                            std::to_string(nodeCount()) + " nodes do not fit a 32-bit node number");
  }
}

template <std::size_t D>
void StructuredMesh<D>::requireCells(CellType cells, const char* what) const {
  if (type != cells) {
    throw std::invalid_argument(std::string(ownerName<D>) + "::" + what + ": the mesh is of " +
                                cellName(type) + " cells, not " + cellName(cells));
  }
}

template class StructuredMesh<2>;
template class StructuredMesh<3>;

}  // namespace rectmesh
