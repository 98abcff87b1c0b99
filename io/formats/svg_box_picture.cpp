#include <rectmesh/io/formats/svg_box_picture.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <rectmesh/mesh/structured_mesh.hpp>

#include <rectmesh/io/formats/svg_oblique.hpp>

namespace rectmesh::io::svg {

namespace {

using Quadrilateral = std::array<Point, 4>;

// The fill of each face as ShownFaces orders them: the top in the most light, the right in the
// least.
constexpr std::array<std::string_view, 3> fills{"#f7f9fd", "#d5e0f2", "#eef3fb"};

// Calls use(cell) for the cells offset .. offset + count - 1 of face, a few hundred at a time:
// as many as a block of text would cost more to fault in than to fill.
void forFaceCells(const MeshSource& source, ShownFace face, std::int64_t offset, std::int64_t count,
                  const std::function<void(const FaceCell&)>& use) {
  constexpr std::int64_t perBlock = 512;
  std::vector<FaceCell> cells;
  for (std::int64_t start = offset; start < offset + count; start += perBlock) {
    cells.resize(static_cast<std::size_t>(std::min(perBlock, offset + count - start)));
    readFaceCells(source, face, start, cells);
    for (const FaceCell& cell : cells) {
      use(cell);
    }
  }
}

void forEveryCell(const MeshSource& source, const std::function<void(const FaceCell&)>& use) {
  for (const ShownFace face : ShownFaces) {
    forFaceCells(source, face, 0, cellCountOf(source, face), use);
  }
}

Quadrilateral pixelsOf(const Frame& frame, const FaceCell& cell) noexcept {
  Quadrilateral pixels{};
  for (std::size_t corner = 0; corner < 4; ++corner) {
    pixels.at(corner) = {frame.px(cell.points.at(corner).x), frame.py(cell.points.at(corner).y)};
  }
  return pixels;
}

// The outline of the faces shown is the outline of every node: its corners are their corners,
// a box's the projections of its own eight (rounding keeps the order of each coordinate, so
// that these are the extremes of the nodes' very doubles).
HalfExtent extentOf(const MeshSource& source) {
  HalfExtent extent;
  if (const StructuredBox* box = source.structured<3>()) {
    for (const double x : {box->lines(0).lower(), box->lines(0).upper()}) {
      for (const double y : {box->lines(1).lower(), box->lines(1).upper()}) {
        for (const double z : {box->lines(2).lower(), box->lines(2).upper()}) {
          extent.include(project({x, y, z}));
        }
      }
    }
    return extent;
  }
  forEveryCell(source, [&extent](const FaceCell& cell) {
    for (const Point& point : cell.points) {
      extent.include(point);
    }
  });
  return extent;
}

// A cell's shortest side; the widest and tallest cell by the box around it.
CellSizes cellSizesOf(const MeshSource& source, const Frame& frame) {
  CellSizes sizes;
  forEveryCell(source, [&](const FaceCell& cell) {
    const Quadrilateral pixels = pixelsOf(frame, cell);
    for (std::size_t corner = 0; corner < 4; ++corner) {
      const Point& from = pixels.at(corner);
      const Point& to = pixels.at((corner + 1) % 4);
      sizes.smallest = std::min(sizes.smallest, std::hypot(to.x - from.x, to.y - from.y));
    }
    const PixelBox bounds = boundsOf(pixels);
    sizes.widest = std::max(sizes.widest, bounds.right - bounds.left);
    sizes.tallest = std::max(sizes.tallest, bounds.bottom - bounds.top);
  });
  return sizes;
}

Frame frameOf(const MeshSource& source) {
  // An empty box (a stored one of no layers, rows or columns) has no extent: drawn at a point,
  // it takes the canvas of an empty rectangle.
  if (source.nodeCount() == 0) {
    return {0, HalfExtent{0.0, 0.0, 0.0, 0.0}, [](const Frame& /*frame*/) { return CellSizes{}; },
            0.0, LabelGrowth::Never};
  }
  // The faces keep the usual canvas (or cells of smallestCell pixels) however few numbers fit.
  return {source.nodeCount(), extentOf(source),
          [&source](const Frame& frame) { return cellSizesOf(source, frame); },
          elementLabelSide(source.elementCount()), LabelGrowth::Never};
}

// Where element number goes in the cell of pixels, centred, whether or not it fits.
PixelBox elementBoxIn(const Quadrilateral& pixels, std::int64_t number) noexcept {
  return elementLabelBox(boundsOf(pixels), number);
}

bool elementFits(const Quadrilateral& pixels, std::int64_t number) noexcept {
  return insideQuadrilateral(pixels, paddedAround(elementBoxIn(pixels, number)));
}

using FaceFlags = std::array<bool, ShownFaces.size()>;

// Which faces hold every one of their elements' numbers in the pixels of frame: a face is
// numbered wholly or not at all.
FaceFlags facesNumbered(const MeshSource& source, const Frame& frame) {
  FaceFlags numbered{};
  if (!frame.elementLabelsMayFit()) {
    return numbered;
  }
  for (std::size_t face = 0; face < ShownFaces.size(); ++face) {
    bool all = true;
    forFaceCells(source, ShownFaces.at(face), 0, cellCountOf(source, ShownFaces.at(face)),
                 [&](const FaceCell& cell) {
                   all = all && elementFits(pixelsOf(frame, cell), cell.element);
                 });
    numbered.at(face) = all;
  }
  return numbered;
}

// Whether every face numbered in wanted is numbered in faces.
bool holds(const FaceFlags& faces, const FaceFlags& wanted) noexcept {
  for (std::size_t face = 0; face < faces.size(); ++face) {
    if (wanted.at(face) && !faces.at(face)) {
      return false;
    }
  }
  return true;
}

// The frame grown, in whole pixels, until every face whose numbers would all fit on the largest
// canvas holds them all: a face's cells grow with the drawing about their middles, so that a
// number that fits keeps fitting.
Frame grownForNumbers(const MeshSource& source, const Frame& usual) {
  const double largest = largestSide - 2 * usual.border();
  if (source.elementCount() == 0 || usual.drawing() >= largest) {
    return usual;
  }
  const FaceFlags wanted = facesNumbered(source, usual.drawnAcross(largest));
  if (holds(facesNumbered(source, usual), wanted)) {
    return usual;
  }
  // low never holds them, high always does; largest is whole pixels, so each middle lies
  // strictly between.
  double low = usual.drawing();
  double high = largest;
  while (high - low > 1) {
    const double middle = std::floor((low + high) / 2);
    if (holds(facesNumbered(source, usual.drawnAcross(middle)), wanted)) {
      high = middle;
    } else {
      low = middle;
    }
  }
  return usual.drawnAcross(high);
}

class BoxPicture final : public Picture {
 public:
  explicit BoxPicture(const MeshSource& box)
      : source(box),
        layout(grownForNumbers(box, frameOf(box))),
        numberedFaces(facesNumbered(box, layout)) {
    for (std::size_t face = 0; face < ShownFaces.size(); ++face) {
      all.at(face) = {nameOf(ShownFaces.at(face)), fills.at(face),
                      static_cast<std::uint64_t>(cellCountOf(box, ShownFaces.at(face)))};
    }
    survey();
  }

  [[nodiscard]] const Frame& frame() const noexcept override { return layout; }
  [[nodiscard]] std::span<const CellGroup> groups() const noexcept override { return all; }

  void forCells(std::size_t group, std::uint64_t first, std::uint64_t count,
                const CellUse& use) const override {
    forFaceCells(source, ShownFaces.at(group), static_cast<std::int64_t>(first),
                 static_cast<std::int64_t>(count), [this, &use, group](const FaceCell& cell) {
                   use(DrawnCell{cell.element, pixelsOf(layout, cell), group});
                 });
  }

  [[nodiscard]] std::optional<Point> elementLabel(const DrawnCell& cell) const override {
    if (!numberedFaces.at(cell.group)) {
      return std::nullopt;
    }
    const PixelBox bounds = boundsOf(cell.corners);
    // Lowered by about a third of the font, so that the digits' middle is the face's.
    return Point{(bounds.left + bounds.right) / 2,
                 (bounds.top + bounds.bottom) / 2 + elementFont * 0.35};
  }

  [[nodiscard]] bool anyElementLabel() const noexcept override {
    return std::ranges::any_of(numberedFaces, [](bool numbered) { return numbered; });
  }
  [[nodiscard]] const std::vector<NodeLabel>& nodeLabels() const noexcept override { return nodes; }

 private:
  // Every node shown has a room of its own up and to the right of it, so that it is drawn at
  // most once and no two numbers meet: on the front and the right faces the cell whose lower
  // left corner it is, on the top the cell whose lower right corner it is (at its lower left
  // the top's cell is too sharp a wedge for a number); the nodes left over lie on the outline's
  // upper left, upper and right sides, whose rooms are strips of the border beyond them. The
  // nodes are numbered wholly or not at all: a room too small for its number leaves every node
  // without one.
  void survey() {
    // An empty box has no cells whose rooms to survey; where no cell has room for a number, the
    // nodes at their lower left have none.
    if (source.elementCount() == 0 || !layout.nodeLabelsMayFitInside()) {
      return;
    }
    for (const ShownFace face : ShownFaces) {
      surveyCells(face, 0, cellCountOf(source, face));
    }
    if (std::cmp_not_equal(nodes.size(), shown)) {
      nodes.clear();
      return;
    }
    std::sort(nodes.begin(), nodes.end());
  }

  void surveyCells(ShownFace face, std::int64_t offset, std::int64_t count) {
    forFaceCells(source, face, offset, count,
                 [this, face](const FaceCell& cell) { surveyCell(face, cell); });
  }

  void surveyCell(ShownFace face, const FaceCell& cell) {
    const std::int64_t columns = source.columns();
    const std::int64_t element = cell.element - 1;
    const std::int64_t column = element % columns;
    const bool back = element / (columns * source.rows()) == 0;
    const Quadrilateral pixels = pixelsOf(layout, cell);
    const bool numbered = numberedFaces.at(static_cast<std::size_t>(face));
    const PixelBox elementBox = elementBoxIn(pixels, cell.element);
    const double border = layout.border();
    const auto consider = [&](std::size_t corner, const Quadrilateral& room, double rise,
                              bool shared) {
      ++shown;
      const Point& node = pixels.at(corner);
      const PixelBox label = nodeLabelBox(node.x, node.y, cell.nodes.at(corner), rise);
      if (insideQuadrilateral(room, paddedFarSides(label)) &&
          (!shared || !numbered || clearOf(label, elementBox))) {
        nodes.push_back({cell.nodes.at(corner), label.left, label.bottom});
      }
    };
    // The strip of the border above the side from -> to, and the square beyond a corner.
    const auto above = [border](const Point& from, const Point& to) {
      return Quadrilateral{{from, to, {to.x, to.y - border}, {from.x, from.y - border}}};
    };
    const auto rightOf = [border](const Point& from, const Point& to) {
      return Quadrilateral{{from, {from.x + border, from.y}, {to.x + border, to.y}, to}};
    };
    const Point& lowerLeft = pixels[0];
    const Point& lowerRight = pixels[1];
    const Point& upperRight = pixels[2];
    const Point& upperLeft = pixels[3];
    switch (face) {
      case ShownFace::Front:
        consider(0, pixels, 0.0, true);
        break;
      case ShownFace::Right:
        consider(0, pixels, depthRise, true);
        if (back) {
          consider(1, rightOf(lowerRight, upperRight), 0.0, false);
        }
        break;
      case ShownFace::Top:
        consider(1, pixels, depthRise, true);
        if (back) {
          consider(3, above(upperLeft, upperRight), 0.0, false);
          if (column == columns - 1) {
            consider(2, rightOf({upperRight.x, upperRight.y - border}, upperRight), 0.0, false);
          }
        }
        if (column == 0) {
          consider(0, above(lowerLeft, upperLeft), depthRise, false);
        }
        break;
    }
  }

  const MeshSource& source;
  Frame layout;
  FaceFlags numberedFaces;
  std::array<CellGroup, 3> all{};
  // The nodes shown, each considered once, and the numbers of those whose rooms hold them.
  std::size_t shown = 0;
  std::vector<NodeLabel> nodes;
};

}  // namespace

std::unique_ptr<Picture> boxPicture(const MeshSource& source) {
  if (!source.hasSides()) {
    throw std::invalid_argument("svg: a box is drawn from its faces, and this one has none");
  }
  return std::make_unique<BoxPicture>(source);
}

}  // namespace rectmesh::io::svg
