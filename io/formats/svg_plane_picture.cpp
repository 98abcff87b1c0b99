#include <rectmesh/io/formats/svg_plane_picture.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <rectmesh/io/pipeline/block_lines.hpp>

namespace rectmesh::io::svg {

namespace {

// The elements of a block with their corners' positions, read in one go.
struct CellBlock {
  std::vector<GlobalNodeArray> corners;
  std::vector<CellCorners> points;

  CellBlock(const MeshSource& source, std::uint64_t first, std::uint64_t count)
      : corners(count), points(count) {
    readCells(source, static_cast<GlobalNumber>(first) + 1, corners, points);
  }
};

class PlanePicture final : public Picture {
 public:
  explicit PlanePicture(const MeshSource& mesh)
      : source(mesh),
        layout(mesh),
        all{{{"elements", "#eef3fb", static_cast<std::uint64_t>(mesh.elementCount())}}} {
    survey();
  }

  [[nodiscard]] const Frame& frame() const noexcept override { return layout; }
  [[nodiscard]] std::span<const CellGroup> groups() const noexcept override { return all; }

  void forCells(std::size_t /*group*/, std::uint64_t first, std::uint64_t count,
                const CellUse& use) const override {
    const CellBlock block(source, first, count);
    DrawnCell cell;
    for (std::size_t k = 0; k < count; ++k) {
      cell.element = static_cast<std::int64_t>(first + k + 1);
      for (std::size_t corner = 0; corner < 4; ++corner) {
        const Point& point = block.points[k].at(corner);
        cell.corners.at(corner) = {layout.px(point.x), layout.py(point.y)};
      }
      use(cell);
    }
  }

  [[nodiscard]] std::optional<Point> elementLabel(const DrawnCell& cell) const override {
    const PixelBox box = pixelCellBox(cell.corners);
    if (!elementLabelFits(box, cell.element)) {
      return std::nullopt;
    }
    // Lowered by about a third of the font, so that the digits' middle is the element's.
    return Point{(box.left + box.right) / 2, (box.top + box.bottom) / 2 + elementFont * 0.35};
  }

  [[nodiscard]] bool anyElementLabel() const noexcept override { return anyElement; }
  [[nodiscard]] const std::vector<NodeLabel>& nodeLabels() const noexcept override { return nodes; }

 private:
  // Which numbers fit: whether any element's does, and the nodes whose numbers do, in increasing
  // order. A node's number goes up and to the right of it, into the cell whose lower left corner
  // it is; those of the top and right sides, which have no such cell, go into the border beside
  // the cell below or left of them. The nodes kept are few whatever the mesh: each has a room of
  // its own of at least a number's size on a canvas of at most largestSide pixels a side.
  void survey() {
    const std::int64_t rows = source.rows();
    const std::int64_t columns = source.columns();
    if (source.elementCount() == 0) {
      return;
    }
    if (layout.elementLabelsMayFit() || layout.nodeLabelsMayFitInside()) {
      surveyElements(1, source.elementCount());
    } else {
      // Only the border may hold numbers: the top row and the right column.
      surveyElements((rows - 1) * columns + 1, columns);
      for (std::int64_t row = 0; row + 1 < rows; ++row) {
        surveyElements((row + 1) * columns, 1);
      }
    }
    std::sort(nodes.begin(), nodes.end());
  }

  // Elements first .. first + count - 1 (from 1), a block at a time.
  void surveyElements(std::int64_t first, std::int64_t count) {
    const auto perBlock = static_cast<std::int64_t>(TextItemsPerBlock);
    for (std::int64_t start = first; start < first + count; start += perBlock) {
      const std::int64_t size = std::min(perBlock, first + count - start);
      const CellBlock block(source, static_cast<std::uint64_t>(start - 1),
                            static_cast<std::uint64_t>(size));
      for (std::int64_t k = 0; k < size; ++k) {
        surveyElement(start + k, block.corners[static_cast<std::size_t>(k)],
                      block.points[static_cast<std::size_t>(k)]);
      }
    }
  }

  void surveyElement(std::int64_t element, const GlobalNodeArray& corners,
                     const CellCorners& points) {
    const std::int64_t columns = source.columns();
    const bool top = (element - 1) / columns == source.rows() - 1;
    const bool right = (element - 1) % columns == columns - 1;
    const bool inside = layout.nodeLabelsMayFitInside();
    if (!inside && !top && !right) {
      if (layout.elementLabelsMayFit() && !anyElement) {
        anyElement = elementLabelFits(cellBox(layout, points), element);
      }
      return;
    }
    const double border = layout.border();
    const PixelBox cell = cellBox(layout, points);
    const PixelBox elementBox = elementLabelBox(cell, element);
    const bool numbered = elementLabelFits(cell, element);
    anyElement = anyElement || (numbered && layout.elementLabelsMayFit());
    const auto consider = [&](std::size_t corner, const PixelBox& room, bool shared) {
      const Point& point = points.at(corner);
      const double x = layout.px(point.x);
      const double y = layout.py(point.y);
      if (!nodeLabelFits(room, x, y, corners.at(corner),
                         shared && numbered ? &elementBox : nullptr)) {
        return false;
      }
      nodes.push_back({corners.at(corner), x + nodeOffset, y - nodeOffset});
      return true;
    };
    if (inside) {
      consider(0, cell, true);
    }
    if (top) {
      consider(3, {cell.left, cell.right, cell.top - border, cell.top}, false);
    }
    if (right) {
      consider(1, {cell.right, cell.right + border, cell.top, cell.bottom}, false);
    }
    if (top && right) {
      // Room as the right side's nodes have it (no higher than the cell) or as the top side's
      // (no wider): the border's corner alone would hold a number where its neighbours have none.
      const double height = std::min(border, cell.bottom - cell.top);
      const double width = std::min(border, cell.right - cell.left);
      if (!consider(2, {cell.right, cell.right + border, cell.top - height, cell.top}, false)) {
        consider(2, {cell.right, cell.right + width, cell.top - border, cell.top}, false);
      }
    }
  }

  const MeshSource& source;
  Frame layout;
  std::array<CellGroup, 1> all;
  bool anyElement = false;
  std::vector<NodeLabel> nodes;
};

}  // namespace

std::unique_ptr<Picture> planePicture(const MeshSource& source) {
  return std::make_unique<PlanePicture>(source);
}

}  // namespace rectmesh::io::svg
