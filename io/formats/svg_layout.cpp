#include <rectmesh/io/formats/svg_layout.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace rectmesh::io::svg {

namespace {

// Positions and elements a block of the passes that lay the picture out.
constexpr std::int64_t itemsPerBlock = 4096;

// Room for the longest node number right of the mesh, and at least the usual border.
double marginFor(std::int64_t nodes) noexcept {
  return std::max(24.0, nodeOffset + labelWidth(nodes, nodeFont) + labelPad);
}

HalfExtent extentOf(const MeshSource& source) {
  HalfExtent extent;
  if (const StructuredGrid* grid = source.structured<2>()) {
    // Every node lies on a line of each axis, the lines increasing: the first and last lines are
    // the extremes (and halving keeps their order).
    extent.include({grid->lines(0).lower(), grid->lines(1).lower()});
    extent.include({grid->lines(0).upper(), grid->lines(1).upper()});
    return extent;
  }
  std::vector<Point3> positions;
  const std::int64_t nodes = source.nodeCount();
  for (std::int64_t first = 1; first <= nodes; first += itemsPerBlock) {
    positions.resize(static_cast<std::size_t>(std::min(itemsPerBlock, nodes - first + 1)));
    source.nodePositions(first, positions);
    for (const Point3& point : positions) {
      extent.include({point.x, point.y});
    }
  }
  return extent;
}

void include(CellSizes& sizes, const PixelBox& cell) noexcept {
  sizes.smallest = std::min({sizes.smallest, cell.right - cell.left, cell.bottom - cell.top});
  sizes.widest = std::max(sizes.widest, cell.right - cell.left);
  sizes.tallest = std::max(sizes.tallest, cell.bottom - cell.top);
}

CellSizes cellSizesOf(const MeshSource& source, const Frame& frame) {
  CellSizes sizes;
  if (const StructuredGrid* grid = source.structured<2>()) {
    // A grid's cells are its lines' gaps: the box of every cell of column i and row j spans
    // px(x[i]) .. px(x[i + 1]) and py(y[j + 1]) .. py(y[j]), each width meeting each height.
    const AxisLines& x = grid->lines(0);
    const AxisLines& y = grid->lines(1);
    double smallestWidth = std::numeric_limits<double>::infinity();
    double smallestHeight = smallestWidth;
    for (std::int64_t line = 0; line < x.cells(); ++line) {
      const double width = frame.px(x[line + 1]) - frame.px(x[line]);
      smallestWidth = std::min(smallestWidth, width);
      sizes.widest = std::max(sizes.widest, width);
    }
    for (std::int64_t line = 0; line < y.cells(); ++line) {
      const double height = frame.py(y[line]) - frame.py(y[line + 1]);
      smallestHeight = std::min(smallestHeight, height);
      sizes.tallest = std::max(sizes.tallest, height);
    }
    sizes.smallest = std::min(smallestWidth, smallestHeight);
    return sizes;
  }
  std::vector<GlobalNodeArray> corners;
  std::vector<CellCorners> points;
  const std::int64_t elements = source.elementCount();
  for (std::int64_t first = 1; first <= elements; first += itemsPerBlock) {
    const auto count = static_cast<std::size_t>(std::min(itemsPerBlock, elements - first + 1));
    corners.resize(count);
    points.resize(count);
    readCells(source, first, corners, points);
    for (const CellCorners& cell : points) {
      include(sizes, cellBox(frame, cell));
    }
  }
  return sizes;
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

Frame::Frame(std::int64_t nodes) noexcept
    : margin(marginFor(nodes)),
      drawn(usualSide - 2 * margin),
      canvasWidth(2 * margin),
      canvasHeight(2 * margin) {}

double elementLabelSide(std::int64_t number) noexcept {
  return std::max(labelWidth(number, elementFont), elementFont) + 2 * labelPad;
}

Frame::Frame(const MeshSource& source) : Frame(source.nodeCount()) {
  if (source.nodeCount() == 0) {
    return;
  }
  fit(
      extentOf(source), [&source](const Frame& frame) { return cellSizesOf(source, frame); },
      elementLabelSide(source.elementCount()), LabelGrowth::WhenNoneFits);
}

Frame::Frame(std::int64_t nodes, const HalfExtent& extent, const CellSurvey& sizes,
             double labelSide, LabelGrowth growth)
    : Frame(nodes) {
  fit(extent, sizes, labelSide, growth);
}

void Frame::fit(const HalfExtent& extent, const CellSurvey& survey, double labelSide,
                LabelGrowth growth) {
  halfMinX = extent.minX;
  halfMaxY = extent.maxY;
  halfWidth = extent.maxX - extent.minX;
  halfHeight = extent.maxY - extent.minY;
  // All points at one place are drawn at the canvas' corner.
  unit = std::max(halfWidth, halfHeight) > 0 ? std::max(halfWidth, halfHeight) : 1.0;

  const CellSizes sizes = survey(*this);
  const double smallest = sizes.smallest;
  const double base = drawn;
  // Pixels grow with the drawing. Where no element's number fits, the smallest cell grows to hold
  // the longest one, so that every number is drawn, unless the canvas would pass largestSide;
  // otherwise (and then no number is drawn but those of the border) the smallest cell reaches
  // smallestCell unless the canvas would pass largestSide.
  const double largest = largestSide - 2 * margin;
  const bool noneFits = growth == LabelGrowth::WhenNoneFits &&
                        (labelWidth(1, elementFont) + 2 * labelPad > sizes.widest ||
                         elementFont + 2 * labelPad > sizes.tallest);
  // A hundredth of a pixel more, so that no cell's rounding takes it below the number's size,
  // and whole pixels, so that the canvas is as long as its drawing.
  const double labelled = std::ceil(drawn * (labelSide + 0.01) / smallest);
  if (noneFits && smallest > 0 && labelled <= largest) {
    drawn = std::max(drawn, labelled);
  } else if (smallest < smallestCell) {
    drawn = smallest > 0 ? std::min(drawn * smallestCell / smallest, largest) : largest;
  }
  widest = sizes.widest * drawn / base;
  tallest = sizes.tallest * drawn / base;
  fitCanvas();
}

void Frame::fitCanvas() noexcept {
  // Whole pixels, not one more for the rounding of a drawing that should fill them exactly.
  constexpr double rounding = 1e-6;
  canvasWidth = std::ceil(halfWidth / unit * drawn + 2 * margin - rounding);
  canvasHeight = std::ceil(halfHeight / unit * drawn + 2 * margin - rounding);
}

Frame Frame::drawnAcross(double pixels) const noexcept {
  Frame frame = *this;
  const double scale = pixels / drawn;
  frame.drawn = pixels;
  frame.widest = widest * scale;
  frame.tallest = tallest * scale;
  frame.fitCanvas();
  return frame;
}

void readCells(const MeshSource& source, GlobalNumber first, std::span<GlobalNodeArray> corners,
               std::span<CellCorners> points) {
  {
    std::vector<GlobalNumber> numbers(corners.size() * NodesPerElement);
    source.elementNodes(first, numbers);
    for (std::size_t k = 0; k < corners.size(); ++k) {
      std::copy_n(numbers.begin() + static_cast<std::ptrdiff_t>(k * NodesPerElement),
                  NodesPerElement, corners[k].begin());
    }
  }
  GlobalNumber lowest = std::numeric_limits<GlobalNumber>::max();
  GlobalNumber highest = 0;
  for (const GlobalNodeArray& cell : corners) {
    for (const GlobalNumber node : cell) {
      lowest = std::min(lowest, node);
      highest = std::max(highest, node);
    }
  }
  // A block of a grid's rows under either rule touches its own nodes and a line of nodes either
  // side; numbered across the rows, its nodes spread over the mesh and are read one by one.
  const auto span = static_cast<std::uint64_t>(highest - lowest) + 1;
  const auto nearby = 4 * corners.size() +
                      2 * static_cast<std::uint64_t>(std::max(source.rows(), source.columns()) + 2);
  if (span <= nearby) {
    std::vector<Point3> around(span);
    source.nodePositions(lowest, around);
    for (std::size_t k = 0; k < corners.size(); ++k) {
      for (std::size_t corner = 0; corner < 4; ++corner) {
        const Point3& at = around[static_cast<std::size_t>(corners[k][corner] - lowest)];
        points[k][corner] = {at.x, at.y};
      }
    }
    return;
  }
  for (std::size_t k = 0; k < corners.size(); ++k) {
    for (std::size_t corner = 0; corner < 4; ++corner) {
      Point3 at;
      source.nodePositions(corners[k][corner], {&at, 1});
      points[k][corner] = {at.x, at.y};
    }
  }
}

PixelBox cellBox(const Frame& frame, std::span<const Point, 4> corners) noexcept {
  const std::array<Point, 4> pixels{{{frame.px(corners[0].x), frame.py(corners[0].y)},
                                     {frame.px(corners[1].x), frame.py(corners[1].y)},
                                     {frame.px(corners[2].x), frame.py(corners[2].y)},
                                     {frame.px(corners[3].x), frame.py(corners[3].y)}}};
  return pixelCellBox(pixels);
}

PixelBox pixelCellBox(std::span<const Point, 4> pixels) noexcept {
  PixelBox box{.left = std::max(pixels[0].x, pixels[3].x),
               .right = std::min(pixels[1].x, pixels[2].x),
               .top = std::max(pixels[2].y, pixels[3].y),
               .bottom = std::min(pixels[0].y, pixels[1].y)};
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
  return clearOf(label, *elementLabel);
}

bool clearOf(const PixelBox& label, const PixelBox& other) noexcept {
  return label.right + labelGap <= other.left || label.left - labelGap >= other.right ||
         label.bottom + labelGap <= other.top || label.top - labelGap >= other.bottom;
}

PixelBox boundsOf(std::span<const Point, 4> pixels) noexcept {
  PixelBox box{
      .left = pixels[0].x, .right = pixels[0].x, .top = pixels[0].y, .bottom = pixels[0].y};
  for (const Point& pixel : pixels) {
    box.left = std::min(box.left, pixel.x);
    box.right = std::max(box.right, pixel.x);
    box.top = std::min(box.top, pixel.y);
    box.bottom = std::max(box.bottom, pixel.y);
  }
  return box;
}

bool insideQuadrilateral(std::span<const Point, 4> pixels, const PixelBox& box) noexcept {
  // Twice the signed area gives the way round; a point is inside when it lies on that side of
  // (or on) every side.
  double area = 0.0;
  for (std::size_t k = 0; k < 4; ++k) {
    const Point& from = pixels[k];
    const Point& to = pixels[(k + 1) % 4];
    area += from.x * to.y - to.x * from.y;
  }
  const double way = area < 0 ? -1.0 : 1.0;
  const std::array<Point, 4> corners{
      {{box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}, {box.left, box.bottom}}};
  for (std::size_t k = 0; k < 4; ++k) {
    const Point& from = pixels[k];
    const Point& to = pixels[(k + 1) % 4];
    for (const Point& corner : corners) {
      const double side =
          (to.x - from.x) * (corner.y - from.y) - (to.y - from.y) * (corner.x - from.x);
      if (side * way < 0) {
        return false;
      }
    }
  }
  return true;
}

PixelBox nodeLabelBox(double x, double y, std::int64_t number, double rise) noexcept {
  const double width = labelWidth(number, nodeFont);
  // The rising side is nodeOffset below the box's lower right corner.
  const double lift = std::max(0.0, rise) * (nodeOffset + width);
  return {.left = x + nodeOffset,
          .right = x + nodeOffset + width,
          .top = y - nodeOffset - lift - nodeFont,
          .bottom = y - nodeOffset - lift};
}

PixelBox paddedFarSides(const PixelBox& box) noexcept {
  return {.left = box.left,
          .right = box.right + labelPad,
          .top = box.top - labelPad,
          .bottom = box.bottom};
}

PixelBox paddedAround(const PixelBox& box) noexcept {
  return {.left = box.left - labelPad,
          .right = box.right + labelPad,
          .top = box.top - labelPad,
          .bottom = box.bottom + labelPad};
}

}  // namespace rectmesh::io::svg
