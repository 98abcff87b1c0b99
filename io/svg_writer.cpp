#include <rectmesh/io/svg_writer.hpp>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <rectmesh/io/block_buffer.hpp>
#include <rectmesh/io/block_lines.hpp>
#include <rectmesh/io/block_plan.hpp>

#include "svg_layout.hpp"

namespace rectmesh::io {

namespace {

using svg::CellCorners;
using svg::PixelBox;

constexpr int decimals = 2;

// "<text x=.. y=..>number</text>", a number drawn at (x, y).
void putLabel(BlockBuffer& out, double x, double y, std::int64_t number) {
  out.text("<text x=\"");
  out.fixed(x, decimals);
  out.text("\" y=\"");
  out.fixed(y, decimals);
  out.text("\">");
  out.integer(number);
  out.text("</text>\n");
}

// The value as text without decimals. The header uses the same string for the size and for the
// viewBox, so dropping the decimals cannot make the two differ and scale the drawing.
std::string pixels(double value) {
  BlockBuffer out;
  out.fixed(value, 0);
  return {out.bytes().begin(), out.bytes().end()};
}

// The elements of a block with their corners' positions, read in one go.
struct CellBlock {
  std::vector<GlobalNodeArray> corners;
  std::vector<CellCorners> points;

  CellBlock(const MeshSource& source, std::uint64_t first, std::uint64_t count)
      : corners(count), points(count) {
    svg::readCells(source, static_cast<GlobalNumber>(first) + 1, corners, points);
  }
};

class SvgFile {
 public:
  explicit SvgFile(const MeshSource& mesh) : source(mesh), frame(mesh) { survey(); }

  [[nodiscard]] BlockPlan plan() const {
    const auto elements = static_cast<std::uint64_t>(source.elementCount());
    const std::string width = pixels(frame.width());
    const std::string height = pixels(frame.height());
    BlockPlan plan;
    plan.text(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "
        "xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
        width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height +
        "\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        "<g class=\"elements\" fill=\"#eef3fb\" stroke=\"#24292f\" stroke-width=\"1\">\n");
    // Progress counts each element twice, for its polygon and for its number's place, whether
    // or not any number is drawn.
    plan.items(
        elements, TextItemsPerBlock,
        [this](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
          polygons(first, count, out);
        },
        anyElementLabel ? 1 : 2);
    plan.text("</g>\n");
    if (anyElementLabel) {
      plan.text(R"(<g class="element-numbers" font-family="sans-serif" font-size="12")"
                R"( text-anchor="middle" fill="#24292f">)"
                "\n");
      plan.items(elements, TextItemsPerBlock,
                 [this](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
                   elementLabels(first, count, out);
                 });
      plan.text("</g>\n");
    }
    if (!nodeLabels.empty()) {
      plan.text(R"(<g class="node-numbers" font-family="sans-serif" font-size="10")"
                R"( fill="#0b57d0">)"
                "\n");
      plan.items(nodeLabels.size(), TextItemsPerBlock,
                 [this](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
                   nodeLabelLines(first, count, out);
                 });
      plan.text("</g>\n");
    }
    plan.text("</svg>\n");
    return plan;
  }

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
    if (frame.elementLabelsMayFit() || frame.nodeLabelsMayFitInside()) {
      surveyElements(1, source.elementCount());
    } else {
      // Only the border may hold numbers: the top row and the right column.
      surveyElements((rows - 1) * columns + 1, columns);
      for (std::int64_t row = 0; row + 1 < rows; ++row) {
        surveyElements((row + 1) * columns, 1);
      }
    }
    std::sort(nodeLabels.begin(), nodeLabels.end());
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
    const bool inside = frame.nodeLabelsMayFitInside();
    if (!inside && !top && !right) {
      if (frame.elementLabelsMayFit() && !anyElementLabel) {
        anyElementLabel = svg::elementLabelFits(svg::cellBox(frame, points), element);
      }
      return;
    }
    const double border = frame.border();
    const PixelBox cell = svg::cellBox(frame, points);
    const PixelBox elementLabel = svg::elementLabelBox(cell, element);
    const bool numbered = svg::elementLabelFits(cell, element);
    anyElementLabel = anyElementLabel || (numbered && frame.elementLabelsMayFit());
    const auto consider = [&](std::size_t corner, const PixelBox& room, bool shared) {
      const Point& point = points.at(corner);
      if (svg::nodeLabelFits(room, frame.px(point.x), frame.py(point.y), corners.at(corner),
                             shared && numbered ? &elementLabel : nullptr)) {
        nodeLabels.push_back(corners.at(corner));
      }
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
      consider(2, {cell.right, cell.right + border, cell.top - border, cell.top}, false);
    }
  }

  void polygons(std::uint64_t first, std::uint64_t count, BlockBuffer& out) const {
    const CellBlock block(source, first, count);
    for (const CellCorners& points : block.points) {
      out.text("<polygon points=\"");
      for (std::size_t corner = 0; corner < points.size(); ++corner) {
        if (corner > 0) {
          out.character(' ');
        }
        out.fixed(frame.px(points.at(corner).x), decimals);
        out.character(',');
        out.fixed(frame.py(points.at(corner).y), decimals);
      }
      out.text("\"/>\n");
    }
  }

  void elementLabels(std::uint64_t first, std::uint64_t count, BlockBuffer& out) const {
    const CellBlock block(source, first, count);
    for (std::uint64_t k = 0; k < count; ++k) {
      const auto element = static_cast<std::int64_t>(first + k + 1);
      const PixelBox cell = svg::cellBox(frame, block.points[k]);
      if (svg::elementLabelFits(cell, element)) {
        // Lowered by about a third of the font, so that the digits' middle is the element's.
        putLabel(out, (cell.left + cell.right) / 2,
                 (cell.top + cell.bottom) / 2 + svg::elementFont * 0.35, element);
      }
    }
  }

  void nodeLabelLines(std::uint64_t first, std::uint64_t count, BlockBuffer& out) const {
    for (std::uint64_t k = first; k < first + count; ++k) {
      const GlobalNumber node = nodeLabels[k];
      Point point;
      source.nodePositions(node, {&point, 1});
      putLabel(out, frame.px(point.x) + svg::nodeOffset, frame.py(point.y) - svg::nodeOffset, node);
    }
  }

  const MeshSource& source;
  svg::Frame frame;
  bool anyElementLabel = false;
  std::vector<GlobalNumber> nodeLabels;
};

}  // namespace

void writeSvg(BlockSink& sink, const MeshSource& source, const WriteOptions& options) {
  if (source.shape() != CellShape::Quadrilateral) {
    throw std::invalid_argument("svg: a picture of a mesh of hexahedra is not drawn yet");
  }
  requireWithinLimits(Format::Svg, source);
  const SvgFile file(source);
  const BlockPlan plan = file.plan();
  plan.write(sink, options);
}

void writeSvg(std::ostream& out, const MeshData& data, const WriteOptions& options) {
  const MeshDataSource source(data, Format::Svg);
  StreamSink sink(out, "svg");
  writeSvg(sink, source, options);
}

}  // namespace rectmesh::io
