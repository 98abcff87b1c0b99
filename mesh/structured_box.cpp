/*
 * Answers questions about a box of hexahedra by arithmetic on its three axes and its node order,
 * without storing a mesh. Each query builds a small numbering object from the box, checks the
 * requested range, and lets that object split the range into runs along one axis. Within a run,
 * node and element numbers grow by a constant step, so only the start of a run needs the full
 * formula. Face queries add a table that says which plane a face is and which element corners lie
 * on it.
 */
#include <rectmesh/mesh/structured_box.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "block_range.hpp"
#include "box_numbering.hpp"

namespace rectmesh {

namespace {

using Box3 = detail::BoxNumbering<3>;
// These index each per-axis array here, so boxOf, hexCorners and the lines in nodePositions must
// all keep the order x, y, z.
constexpr std::size_t axisX = 0;
constexpr std::size_t axisY = 1;
constexpr std::size_t axisZ = 2;

// HexCell's corner order, as offsets (x, y, z) from the element's lowest grid point.
constexpr std::array<Box3::Index, HexNodesPerElement> hexCorners{
    {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}};

// A face of the box: the plane at the lowest or highest line of axis, and the corners (0-based
// in HexCell's order) of its quadrilateral on each element, counter-clockwise seen from outside.
struct FacePlane {
  std::size_t axis = 0;
  bool upper = false;
  std::array<std::size_t, 4> corners{};
};

// Front shares the final return with values that are no face, so callers test the value with
// isFace or requireFace first. The corners must agree with hexCorners: Right lists 1, 2, 6, 5, the
// four whose x offset is 1.
FacePlane planeOf(Face face) noexcept {
  switch (face) {
    case Face::Bottom:
      return {axisY, false, {0, 1, 5, 4}};
    case Face::Right:
      return {axisX, true, {1, 2, 6, 5}};
    case Face::Top:
      return {axisY, true, {2, 3, 7, 6}};
    case Face::Left:
      return {axisX, false, {3, 0, 4, 7}};
    case Face::Back:
      return {axisZ, false, {0, 3, 2, 1}};
    case Face::Front:
      break;
  }
  return {axisZ, true, {4, 5, 6, 7}};
}

bool isFace(Face face) noexcept {
  return std::find(Faces.begin(), Faces.end(), face) != Faces.end();
}

// Refuses a value that is none of the faces, as the writers refuse a value that is no format.
void requireFace(const char* what, Face face) {
  if (!isFace(face)) {
    throw std::invalid_argument("StructuredBox::" + std::string(what) + ": no face has the value " +
                                std::to_string(static_cast<int>(face)));
  }
}

// Cells are passed as x, y, z whatever the node order is; the order goes in separately as a list
// of axes. The result is built on request and not kept, so it cannot fall out of step with the
// box.
Box3 boxOf(const StructuredBox& box) noexcept {
  return {{box.columns(), box.rows(), box.layers()}, axisOrderAxes(box.order())};
}

// The product of the counts along the two axes other than axis.
std::int64_t acrossPlane(const Box3::Index& counts, std::size_t axis) noexcept {
  // For counts 4, 3, 2 and axis x the result is 3 × 2 = 6.
  std::int64_t product = 1;
  for (std::size_t other = 0; other < counts.size(); ++other) {
    if (other != axis) {
      product *= counts.at(other);
    }
  }
  return product;
}

void requireRange(const char* operation, const char* items, std::int64_t first, std::size_t count,
                  std::int64_t lowest, std::int64_t highest) {
  detail::requireRange("StructuredBox", operation, items, first, count, lowest, highest);
}

}  // namespace

StructuredBox::StructuredBox(AxisOrder order, AxisLines xLines, AxisLines yLines, AxisLines zLines)
    : axisOrder(order),
      xAxis(std::move(xLines)),
      yAxis(std::move(yLines)),
      zAxis(std::move(zLines)) {
  if (std::find(AxisOrders.begin(), AxisOrders.end(), order) == AxisOrders.end()) {
    throw std::invalid_argument("StructuredBox: no axis order has the value " +
                                std::to_string(static_cast<int>(order)));
  }
  // Multiplies up the node count with a check at each step. Once it fits, the unchecked products
  // in nodeCount() and elementCount() fit too, since there are fewer elements than nodes.
  std::int64_t nodes = 1;
  for (const std::int64_t cells : {columns(), rows(), layers()}) {
    std::int64_t along = 0;
    if (__builtin_add_overflow(cells, 1, &along) || __builtin_mul_overflow(nodes, along, &nodes)) {
      throw std::length_error("StructuredBox: the nodes of " + std::to_string(layers()) +
                              " layers, " + std::to_string(rows()) + " rows and " +
                              std::to_string(columns()) + " columns do not fit a 64-bit number");
    }
  }
}

GlobalNumber StructuredBox::nodeAt(std::int64_t column, std::int64_t row,
                                   std::int64_t layer) const {
  // The upper bounds are inclusive because n cells have n + 1 grid lines.
  if (column < 0 || column > columns() || row < 0 || row > rows() || layer < 0 ||
      layer > layers()) {
    throw std::out_of_range("StructuredBox::nodeAt: grid point (" + std::to_string(column) + ", " +
                            std::to_string(row) + ", " + std::to_string(layer) +
                            ") is outside (0 .. " + std::to_string(columns()) + ", 0 .. " +
                            std::to_string(rows()) + ", 0 .. " + std::to_string(layers()) + ")");
  }
  // With 3 columns, 2 rows and x, y, z order the strides are 1, 4 and 12, so point (1, 2, 1) is
  // node 1 + 1 + 8 + 12 = 22.
  return boxOf(*this).node({column, row, layer});
}

void StructuredBox::elementNodes(GlobalNumber first, std::span<HexNodeArray> out) const {
  requireRange("elementNodes", "elements", first, out.size(), 1, elementCount());
  boxOf(*this).elementNodes(first, out, hexCorners);
}

void StructuredBox::nodePositions(GlobalNumber first, std::span<Point3> out) const {
  requireRange("nodePositions", "nodes", first, out.size(), 1, nodeCount());
  const Box3 box = boxOf(*this);
  const std::array<const AxisLines*, 3> lines{&xAxis, &yAxis, &zAxis};
  const std::size_t fastest = box.order()[0];
  const AxisLines& fastLines = *lines.at(fastest);
  // A block longer than a run along the fast axis meets its lines again in every run: it works
  // them out once (a graded line costs a few exponentials), in memory no larger than the block.
  std::vector<double> fastCache;
  const auto fastCount = static_cast<std::size_t>(fastLines.cells()) + 1;
  // The cache is used only when the block holds at least two full runs: 101 lines are cached for
  // 202 points but not for 201. This also keeps it to half as many entries as the block has
  // points.
  if (fastCount <= out.size() / 2) {
    fastCache.resize(fastCount);
    fastLines.fill(0, fastCache);
  }
  box.forEachNodeRun(
      first, out.size(), [&](std::size_t offset, std::size_t length, const Box3::Index& start) {
        // Where the run starts; only the fast coordinate moves along it.
        const Point3 at{xAxis[start[axisX]], yAxis[start[axisY]], zAxis[start[axisZ]]};
        const std::span<Point3> run = out.subspan(offset, length);
        const std::int64_t from = start.at(fastest);
        // Each point made whole from values in registers: storing one coordinate into a point
        // and copying it would stall on the store of that coordinate, point after point.
        const auto fill = [&](auto place) {
          // An empty cache means the lines were not worked out ahead, since a filled one has at
          // least one entry.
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
        // The axis is chosen once per run, outside the loops over its points.
        switch (fastest) {
          case axisX:
            fill([&at](double x) { return Point3{x, at.y, at.z}; });
            break;
          case axisY:
            fill([&at](double y) { return Point3{at.x, y, at.z}; });
            break;
          default:
            fill([&at](double z) { return Point3{at.x, at.y, z}; });
        }
      });
}

std::int64_t StructuredBox::faceNodeCount(Face face) const noexcept {
  // The test comes first because planeOf would treat an unknown value as Front.
  return isFace(face) ? acrossPlane(boxOf(*this).nodesAlong(), planeOf(face).axis) : 0;
}

std::int64_t StructuredBox::faceQuadCount(Face face) const noexcept {
  return isFace(face) ? acrossPlane(boxOf(*this).cells(), planeOf(face).axis) : 0;
}

void StructuredBox::faceNodes(Face face, std::int64_t offset, std::span<GlobalNumber> out) const {
  requireFace("faceNodes", face);
  // Positions on a face count from 0, unlike node and element numbers, so the last one is the
  // count less one.
  requireRange("faceNodes", "nodes", offset, out.size(), 0, faceNodeCount(face) - 1);
  const Box3 box = boxOf(*this);
  const FacePlane plane = planeOf(face);
  // The upper plane of nodes is line number cells, one past the last element's index.
  const std::int64_t level = plane.upper ? box.cells().at(plane.axis) : 0;
  box.forEachPlaneNodeRun(
      plane.axis, level, offset, out.size(),
      [&](std::size_t at, std::size_t length, const Box3::Index& start, std::size_t alongAxis) {
        // On the right face of a box of 3 columns, 2 rows and 1 layer, numbered x, y, z, the step
        // along y is 4 and the nodes are 4, 8, 12, then 16, 20, 24.
        const std::int64_t step = box.stride().at(alongAxis);
        GlobalNumber node = box.node(start);
        for (GlobalNumber& entry : out.subspan(at, length)) {
          entry = node;
          node += step;
        }
      });
}

void StructuredBox::faceQuads(Face face, std::int64_t offset, std::span<FaceQuad> out) const {
  requireFace("faceQuads", face);
  requireRange("faceQuads", "quadrilaterals", offset, out.size(), 0, faceQuadCount(face) - 1);
  const Box3 box = boxOf(*this);
  const FacePlane plane = planeOf(face);
  // Here the level counts elements, not node lines, so the upper one is cells - 1.
  const std::int64_t level = plane.upper ? box.cells().at(plane.axis) - 1 : 0;
  const std::array<std::int64_t, HexNodesPerElement> corner = box.cornerOffsets(hexCorners);
  std::array<std::int64_t, 4> delta{};
  // Picks the face's four corners out of the eight node offsets, which are the same for every
  // element. With strides 1, 4 and 12, Right gets 1, 5, 17 and 13; element 3, whose lowest node is
  // 3, then has nodes 4, 8, 20 and 16.
  std::transform(plane.corners.begin(), plane.corners.end(), delta.begin(),
                 [&corner](std::size_t index) { return corner.at(index); });
  const std::int32_t elementFace = elementFaceOf(face);
  box.forEachPlaneElementRun(
      plane.axis, level, offset, out.size(),
      [&](std::size_t at, std::size_t length, const Box3::Index& start, std::size_t alongAxis) {
        const std::int64_t nodeStep = box.stride().at(alongAxis);
        // Nodes and elements need separate steps, because elements run x first whatever the node
        // order and have one fewer along each axis. In that same box a move along y adds 4 to the
        // node but 3 to the element.
        const std::int64_t elementStep = box.elementStride().at(alongAxis);
        GlobalNumber base = box.node(start);
        GlobalNumber element = box.element(start);
        for (FaceQuad& entry : out.subspan(at, length)) {
          entry.nodes = {base + delta[0], base + delta[1], base + delta[2], base + delta[3]};
          entry.element = element;
          entry.elementFace = elementFace;
          base += nodeStep;
          element += elementStep;
        }
      });
}

std::int64_t StructuredBox::bandwidth() const noexcept { return boxOf(*this).bandwidth(); }

std::int64_t StructuredBox::profile() const {
  const std::optional<std::int64_t> sum = boxOf(*this).profile();
  // An empty result stands for a sum beyond 64 bits; profileDigits gives the figure in that case.
  if (!sum) {
    throw std::overflow_error("StructuredBox: the profile does not fit 64 bits");
  }
  return *sum;
}

std::string StructuredBox::profileDigits() const {
  return detail::decimalDigits(boxOf(*this).wideProfile());
}

std::vector<HexCell> StructuredBox::hexahedra() const {
  // Checked before anything is allocated. It also makes the narrowing cast below lossless, as no
  // corner exceeds nodeCount().
  if (nodeCount() > std::numeric_limits<NodeNumber>::max()) {
    throw std::length_error("StructuredBox::hexahedra: " + std::to_string(nodeCount()) +
                            " nodes do not fit a 32-bit node number");
  }
  std::vector<HexCell> cells(static_cast<std::size_t>(elementCount()));
  // In blocks, so that the 64-bit corners never take more than a few pages.
  constexpr std::size_t blockLength = 1024;
  std::vector<HexNodeArray> block(std::min(blockLength, cells.size()));
  for (std::size_t done = 0; done < cells.size(); done += blockLength) {
    // The last block may be short: 2500 elements go as 1024, 1024 and 452.
    const std::span<HexNodeArray> part(block.data(), std::min(blockLength, cells.size() - done));
    // done counts from 0 and elements from 1.
    elementNodes(static_cast<GlobalNumber>(done) + 1, part);
    for (std::size_t k = 0; k < part.size(); ++k) {
      std::transform(part[k].begin(), part[k].end(), cells[done + k].nodes.begin(),
                     [](GlobalNumber node) { return static_cast<NodeNumber>(node); });
    }
  }
  return cells;
}

}  // namespace rectmesh
