#include <rectmesh/io/svg_writer.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <rectmesh/io/block_writer.hpp>
#include <rectmesh/io/progress.hpp>

#include "svg_layout.hpp"

namespace rectmesh::io {

namespace {

using svg::PixelBox;

constexpr int decimals = 2;

class SvgWriter {
 public:
  SvgWriter(std::ostream& out, const MeshData& data) : w(out, "svg"), source(data), frame(data) {}

  void write(const Progress& progress) {
    const std::int32_t elements = source.mesh.elementCount();
    const std::vector<NodeNumber> nodeLabels = labelledNodes();
    ProgressMeter meter(progress, 2 * static_cast<std::uint64_t>(elements) + nodeLabels.size());

    w.text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"");
    w.text(" width=\"");
    w.fixed(frame.width(), 0);
    w.text("\" height=\"");
    w.fixed(frame.height(), 0);
    w.text("\" viewBox=\"0 0 ");
    w.fixed(frame.width(), 0);
    w.character(' ');
    w.fixed(frame.height(), 0);
    w.text("\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n");

    w.text("<g class=\"elements\" fill=\"#eef3fb\" stroke=\"#24292f\" stroke-width=\"1\">\n");
    for (std::int32_t index = 0; index < elements; ++index) {
      w.text("<polygon points=\"");
      const std::array<Point, 4> points = cornersOf(index);
      for (std::size_t corner = 0; corner < points.size(); ++corner) {
        if (corner > 0) {
          w.character(' ');
        }
        w.fixed(frame.px(points.at(corner).x), decimals);
        w.character(',');
        w.fixed(frame.py(points.at(corner).y), decimals);
      }
      w.text("\"/>\n");
      meter.advance();
    }
    w.text("</g>\n");

    bool opened = false;
    for (std::int32_t index = 0; frame.elementLabelsMayFit() && index < elements; ++index) {
      const PixelBox cell = svg::cellBox(frame, cornersOf(index));
      if (svg::elementLabelFits(cell, index + 1)) {
        if (!opened) {
          w.text(R"(<g class="element-numbers" font-family="sans-serif" font-size="12")");
          w.text(R"( text-anchor="middle" fill="#24292f">)"
                 "\n");
          opened = true;
        }
        // Lowered by about a third of the font, so that the digits' middle is the element's.
        label((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2 + svg::elementFont * 0.35,
              index + 1);
      }
      meter.advance();
    }
    if (!frame.elementLabelsMayFit()) {
      meter.advance(static_cast<std::uint64_t>(elements));
    }
    if (opened) {
      w.text("</g>\n");
    }

    if (!nodeLabels.empty()) {
      w.text(R"(<g class="node-numbers" font-family="sans-serif" font-size="10")");
      w.text(R"( fill="#0b57d0">)"
             "\n");
      for (const NodeNumber node : nodeLabels) {
        label(frame.px(at(node).x) + svg::nodeOffset, frame.py(at(node).y) - svg::nodeOffset, node);
        meter.advance();
      }
      w.text("</g>\n");
    }
    w.text("</svg>\n");
    w.finish();
    meter.finish();
  }

 private:
  [[nodiscard]] const Point& at(NodeNumber node) const {
    return source.positions[static_cast<std::size_t>(node - 1)];
  }

  [[nodiscard]] std::array<Point, 4> cornersOf(std::int32_t index) const {
    const NodeArray corners = source.mesh.nodes(index);
    return {at(corners[0]), at(corners[1]), at(corners[2]), at(corners[3])};
  }

  // The nodes whose numbers fit, in increasing order. A node's number goes up and to the right
  // of it, into the cell whose lower left corner it is; those of the top and right sides, which
  // have no such cell, go into the border beside the cell below or left of them.
  [[nodiscard]] std::vector<NodeNumber> labelledNodes() const {
    std::vector<NodeNumber> labelled;
    const std::int32_t rows = source.mesh.rows();
    const std::int32_t columns = source.mesh.columns();
    const double border = frame.border();
    const bool inside = frame.nodeLabelsMayFitInside();
    for (std::int32_t index = 0; index < source.mesh.elementCount(); ++index) {
      const bool top = index / columns == rows - 1;
      const bool right = index % columns == columns - 1;
      if (!inside && !top && !right) {
        continue;
      }
      const NodeArray corners = source.mesh.nodes(index);
      const std::array<Point, 4> points = cornersOf(index);
      const PixelBox cell = svg::cellBox(frame, points);
      const PixelBox elementLabel = svg::elementLabelBox(cell, index + 1);
      const bool numbered = svg::elementLabelFits(cell, index + 1);
      const auto consider = [&](std::size_t corner, const PixelBox& room, bool shared) {
        const Point& point = points.at(corner);
        if (svg::nodeLabelFits(room, frame.px(point.x), frame.py(point.y), corners.at(corner),
                               shared && numbered ? &elementLabel : nullptr)) {
          labelled.push_back(corners.at(corner));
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
    std::sort(labelled.begin(), labelled.end());
    return labelled;
  }

  void label(double x, double y, std::int64_t number) {
    w.text("<text x=\"");
    w.fixed(x, decimals);
    w.text("\" y=\"");
    w.fixed(y, decimals);
    w.text("\">");
    w.integer(number);
    w.text("</text>\n");
  }

  BlockWriter w;
  const MeshData& source;
  svg::Frame frame;
};

}  // namespace

void writeSvg(std::ostream& out, const MeshData& data, const WriteOptions& options) {
  checkMeshData(data, Format::Svg);
  SvgWriter(out, data).write(options.progress);
}

}  // namespace rectmesh::io
