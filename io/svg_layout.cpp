#include "svg_layout.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace rectmesh::io::svg {

namespace {

// Room for the longest node number right of the mesh, and at least the usual border.
double marginFor(std::int32_t nodes) noexcept {
  return std::max(24.0, nodeOffset + labelWidth(nodes, nodeFont) + labelPad);
}

}  // namespace

int digits(std::int64_t value) noexcept {
  int count = 1;
  for (; value >= 10; value /= 10) {
    ++count;
  }
  return count;
}

double labelWidth(std::int64_t number, double font) noexcept {
  return digitWidth * font * digits(number);
}

Frame::Frame(const MeshData& data)
    : margin(marginFor(data.mesh.nodeCount())),
      drawn(usualSide - 2 * margin),
      canvasWidth(2 * margin),
      canvasHeight(2 * margin) {
  if (data.positions.empty()) {
    return;
  }
  // Halves: the extent of two positions of opposite sign may exceed the largest double, half of
  // it never does.
  double minX = std::numeric_limits<double>::infinity();
  double maxX = -minX;
  double minY = minX;
  double maxY = -minX;
  // Every position is finite: the data check refuses any other before a writer starts.
  for (const Point& point : data.positions) {
    minX = std::min(minX, point.x / 2);
    maxX = std::max(maxX, point.x / 2);
    minY = std::min(minY, point.y / 2);
    maxY = std::max(maxY, point.y / 2);
  }
  halfMinX = minX;
  halfMaxY = maxY;
  const double halfWidth = maxX - minX;
  const double halfHeight = maxY - minY;
  // All points at one place are drawn at the canvas' corner.
  unit = std::max(halfWidth, halfHeight) > 0 ? std::max(halfWidth, halfHeight) : 1.0;

  double smallest = std::numeric_limits<double>::infinity();
  const std::int32_t elements = data.mesh.elementCount();
  for (std::int32_t index = 0; index < elements; ++index) {
    const NodeArray corners = data.mesh.nodes(index);
    const std::array<Point, 4> points{data.positions[static_cast<std::size_t>(corners[0] - 1)],
                                      data.positions[static_cast<std::size_t>(corners[1] - 1)],
                                      data.positions[static_cast<std::size_t>(corners[2] - 1)],
                                      data.positions[static_cast<std::size_t>(corners[3] - 1)]};
    const PixelBox cell = cellBox(*this, points);
    smallest = std::min({smallest, cell.right - cell.left, cell.bottom - cell.top});
    widest = std::max(widest, cell.right - cell.left);
    tallest = std::max(tallest, cell.bottom - cell.top);
  }
  const double base = drawn;
  // Pixels grow with the drawing: the smallest cell reaches smallestCell unless the canvas would
  // pass largestSide.
  if (smallest < smallestCell) {
    const double largest = largestSide - 2 * margin;
    drawn = smallest > 0 ? std::min(drawn * smallestCell / smallest, largest) : largest;
  }
  widest *= drawn / base;
  tallest *= drawn / base;
  // Whole pixels, not one more for the rounding of a drawing that should fill them exactly.
  constexpr double rounding = 1e-6;
  canvasWidth = std::ceil(halfWidth / unit * drawn + 2 * margin - rounding);
  canvasHeight = std::ceil(halfHeight / unit * drawn + 2 * margin - rounding);
}

PixelBox cellBox(const Frame& frame, std::span<const Point, 4> corners) noexcept {
  PixelBox box{.left = std::max(frame.px(corners[0].x), frame.px(corners[3].x)),
               .right = std::min(frame.px(corners[1].x), frame.px(corners[2].x)),
               .top = std::max(frame.py(corners[2].y), frame.py(corners[3].y)),
               .bottom = std::min(frame.py(corners[0].y), frame.py(corners[1].y))};
  // A quadrilateral folded over itself has no inside for a number.
  box.right = std::max(box.right, box.left);
  box.bottom = std::max(box.bottom, box.top);
  return box;
}

PixelBox elementLabelBox(const PixelBox& cell, std::int64_t number) noexcept {
  const double halfWidth = labelWidth(number, elementFont) / 2;
  const double x = (cell.left + cell.right) / 2;
  const double y = (cell.top + cell.bottom) / 2;
  return {.left = x - halfWidth,
          .right = x + halfWidth,
          .top = y - elementFont / 2,
          .bottom = y + elementFont / 2};
}

bool Frame::elementLabelsMayFit() const noexcept {
  return labelWidth(1, elementFont) + 2 * labelPad <= widest &&
         elementFont + 2 * labelPad <= tallest;
}

bool Frame::nodeLabelsMayFitInside() const noexcept {
  return nodeOffset + labelWidth(1, nodeFont) + labelPad <= widest &&
         nodeOffset + nodeFont + labelPad <= tallest;
}

bool elementLabelFits(const PixelBox& cell, std::int64_t number) noexcept {
  return labelWidth(number, elementFont) + 2 * labelPad <= cell.right - cell.left &&
         elementFont + 2 * labelPad <= cell.bottom - cell.top;
}

bool nodeLabelFits(const PixelBox& room, double x, double y, std::int64_t number,
                   const PixelBox* elementLabel) noexcept {
  const PixelBox label{.left = x + nodeOffset,
                       .right = x + nodeOffset + labelWidth(number, nodeFont),
                       .top = y - nodeOffset - nodeFont,
                       .bottom = y - nodeOffset};
  const bool inside = label.left >= room.left && label.right + labelPad <= room.right &&
                      label.top - labelPad >= room.top && label.bottom <= room.bottom;
  if (!inside || elementLabel == nullptr) {
    return inside;
  }
  return label.right + labelGap <= elementLabel->left ||
         label.left - labelGap >= elementLabel->right ||
         label.bottom + labelGap <= elementLabel->top ||
         label.top - labelGap >= elementLabel->bottom;
}

}  // namespace rectmesh::io::svg
