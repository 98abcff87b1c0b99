#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>

#include <rectmesh/elements/point.hpp>
#include <rectmesh/io/mesh_source.hpp>

// Where the SVG writer puts the picture and its numbers: the canvas, the pixels of each point of
// the picture's plane, and which numbers fit. Private to the writer.

namespace rectmesh::io::svg {

inline constexpr double elementFont = 12.0;
inline constexpr double nodeFont = 10.0;
// Width of a digit against the font size, for sans-serif faces.
inline constexpr double digitWidth = 0.6;
// Air kept between a number and the edge of its room, and between a node's and an element's
// number.
inline constexpr double labelPad = 2.0;
inline constexpr double labelGap = 4.0;
// A node's number starts this far right of and above the node.
inline constexpr double nodeOffset = 3.0;
// The long side of the canvas: this many pixels while every cell keeps smallestCell pixels a
// side, longer (up to largestSide) when that makes the smallest cell that large. A mesh in the
// plane in which no element's number would fit grows instead until every one does, when that is
// within largestSide.
inline constexpr double usualSide = 640.0;
inline constexpr double largestSide = 4096.0;
inline constexpr double smallestCell = 8.0;

/// Decimal digits of value (at least 1).
[[nodiscard]] int digits(std::int64_t value) noexcept;

/// Width in pixels of number written in a font of size font.
[[nodiscard]] double labelWidth(std::int64_t number, double font) noexcept;

/// The side of a square that holds element number with labelPad around it.
[[nodiscard]] double elementLabelSide(std::int64_t number) noexcept;

/// A rectangle in pixels, y downwards: left <= right, top <= bottom.
struct PixelBox {
  double left = 0.0;
  double right = 0.0;
  double top = 0.0;
  double bottom = 0.0;
};

/// The halves of the extremes of the points drawn. Halves: the extent of two positions of
/// opposite sign may exceed the largest double, half of it never does.
struct HalfExtent {
  double minX = std::numeric_limits<double>::infinity();
  double maxX = -std::numeric_limits<double>::infinity();
  double minY = std::numeric_limits<double>::infinity();
  double maxY = -std::numeric_limits<double>::infinity();

  void include(const Point& point) noexcept {
    minX = std::min(minX, point.x / 2);
    maxX = std::max(maxX, point.x / 2);
    minY = std::min(minY, point.y / 2);
    maxY = std::max(maxY, point.y / 2);
  }
};

/// The smallest side of a cell, and the widest and tallest cell, in pixels.
struct CellSizes {
  double smallest = std::numeric_limits<double>::infinity();
  double widest = 0.0;
  double tallest = 0.0;
};

class Frame;

/// Whether a frame grows for its element numbers when none fits at the usual size.
enum class LabelGrowth : std::uint8_t { WhenNoneFits, Never };

/// The sizes of the cells drawn, in the pixels of frame.
using CellSurvey = std::function<CellSizes(const Frame& frame)>;

/// The canvas and the map from the plane's coordinates to its pixels: x to the right, y upwards in
/// the plane but downwards in SVG, both at one scale, so that the picture keeps its proportions.
class Frame {
 public:
  /// The frame of source's positions, source a mesh in the plane: the usual canvas, grown while
  /// a cell is smaller than smallestCell pixels a side, or until the smallest cell holds the
  /// longest element number when none fits at the usual size. Extents are taken in halves, so that
  /// positions across the whole range of double still give finite pixels. Reads the source in
  /// blocks and keeps none of it: a grid's lines, otherwise its positions and then its elements'
  /// corners. Every position must be finite (a MeshDataSource has checked them, a grid's lines
  /// are).
  explicit Frame(const MeshSource& source);

  /// The frame of any points of the plane within extent, nodes the largest node number drawn,
  /// grown as above for the cell sizes that sizes finds in the pixels of the usual canvas;
  /// labelSide is the smallest side of a cell that holds every element number, and growth says
  /// whether the frame grows for them as a mesh in the plane does.
  Frame(std::int64_t nodes, const HalfExtent& extent, const CellSurvey& sizes, double labelSide,
        LabelGrowth growth);

  [[nodiscard]] double px(double x) const noexcept {
    return margin + (x / 2 - halfMinX) / unit * drawn;
  }
  [[nodiscard]] double py(double y) const noexcept {
    return margin + (halfMaxY - y / 2) / unit * drawn;
  }
  [[nodiscard]] double width() const noexcept { return canvasWidth; }
  [[nodiscard]] double height() const noexcept { return canvasHeight; }
  /// Room around the mesh, for the numbers of the nodes on its top and right sides.
  [[nodiscard]] double border() const noexcept { return margin; }
  /// Whether the widest and the tallest cell leave room for the shortest element number: if
  /// not, no element's number fits, and a mesh too fine for them need not be searched.
  [[nodiscard]] bool elementLabelsMayFit() const noexcept;
  /// As elementLabelsMayFit, for node numbers inside the mesh (the border may still hold some).
  [[nodiscard]] bool nodeLabelsMayFitInside() const noexcept;
  /// The pixels the drawing spans along its longer side.
  [[nodiscard]] double drawing() const noexcept { return drawn; }
  /// The same frame with its drawing pixels long along its longer side: cells and canvas scaled
  /// with it, the border as it was.
  [[nodiscard]] Frame drawnAcross(double pixels) const noexcept;

 private:
  explicit Frame(std::int64_t nodes) noexcept;
  void fit(const HalfExtent& extent, const CellSurvey& survey, double labelSide,
           LabelGrowth growth);
  void fitCanvas() noexcept;

  double margin;
  double halfMinX = 0.0;
  double halfMaxY = 0.0;
  // Half the domain's longer extent, and the pixels it spans.
  double unit = 1.0;
  double drawn;
  double canvasWidth;
  double canvasHeight;
  // Half the domain's width and height.
  double halfWidth = 0.0;
  double halfHeight = 0.0;
  // The largest cell's width and height, in pixels.
  double widest = 0.0;
  double tallest = 0.0;
};

/// The four corners' positions of an element (lower left, lower right, upper right, upper left).
using CellCorners = std::array<Point, 4>;

/// The corners of elements first .. first + corners.size() - 1 (from 1) into corners and their
/// positions into points (of the same size): the nodes around the block read in one go when
/// they lie close together, as a grid's rows do, otherwise node by node.
void readCells(const MeshSource& source, GlobalNumber first, std::span<GlobalNodeArray> corners,
               std::span<CellCorners> points);

/// The pixels inside the element whose corners are at corners (lower left, lower right, upper
/// right, upper left): the cell itself for the rectangles of a grid.
[[nodiscard]] PixelBox cellBox(const Frame& frame, std::span<const Point, 4> corners) noexcept;

/// The same of corners already in pixels.
[[nodiscard]] PixelBox pixelCellBox(std::span<const Point, 4> pixels) noexcept;

/// Where element number is drawn in cell (centred), whether or not it fits.
[[nodiscard]] PixelBox elementLabelBox(const PixelBox& cell, std::int64_t number) noexcept;

/// Whether element number fits in cell with labelPad around it.
[[nodiscard]] bool elementLabelFits(const PixelBox& cell, std::int64_t number) noexcept;

/// Whether node number, drawn beside its node at (x, y) up and to the right, fits in room (the
/// part of the picture up and to the right of the node that is the node's alone) with labelPad
/// to room's far sides, clear of elementLabel by labelGap when that is drawn in room.
[[nodiscard]] bool nodeLabelFits(const PixelBox& room, double x, double y, std::int64_t number,
                                 const PixelBox* elementLabel) noexcept;

// The same ideas for the cells of a picture in oblique projection, parallelograms whose sides
// need not be upright: a number fits when its box, with labelPad to the sides it does not start
// from, lies inside the quadrilateral.

/// The smallest box holding pixels.
[[nodiscard]] PixelBox boundsOf(std::span<const Point, 4> pixels) noexcept;

/// Whether every corner of box lies in the convex quadrilateral of pixels (its sides count as
/// inside), whichever way round its corners go.
[[nodiscard]] bool insideQuadrilateral(std::span<const Point, 4> pixels,
                                       const PixelBox& box) noexcept;

/// The box of node number drawn up and to the right of its node at (x, y), nodeOffset from the
/// node across and nodeOffset above a side that leaves the node rising by rise pixels a pixel
/// to the right (0 for a level one).
[[nodiscard]] PixelBox nodeLabelBox(double x, double y, std::int64_t number, double rise) noexcept;

/// Whether label lies labelGap or more clear of other.
[[nodiscard]] bool clearOf(const PixelBox& label, const PixelBox& other) noexcept;

/// box grown by labelPad on its right and top, the sides a number does not start from.
[[nodiscard]] PixelBox paddedFarSides(const PixelBox& box) noexcept;

/// box grown by labelPad on every side.
[[nodiscard]] PixelBox paddedAround(const PixelBox& box) noexcept;

}  // namespace rectmesh::io::svg
