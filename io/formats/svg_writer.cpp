#include <rectmesh/io/formats/svg_writer.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <rectmesh/io/pipeline/block_buffer.hpp>
#include <rectmesh/io/pipeline/block_lines.hpp>
#include <rectmesh/io/pipeline/block_plan.hpp>

#include <rectmesh/io/formats/svg_box_picture.hpp>
#include <rectmesh/io/formats/svg_picture.hpp>
#include <rectmesh/io/formats/svg_plane_picture.hpp>
#include <rectmesh/io/formats/text_sizes.hpp>
#include <rectmesh/io/formats/writer_sizes.hpp>

namespace rectmesh::io {

namespace {

using svg::DrawnCell;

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

std::string pixels(double value) {
  BlockBuffer out;
  out.fixed(value, 0);
  return {out.bytes().begin(), out.bytes().end()};
}

// At most the characters of a coordinate of the canvas as putLabel and the polygons give it:
// a sign, the digits of the canvas's larger side rounded up, the point and the decimals.
std::uint64_t coordinateChars(const svg::Frame& frame) {
  const double largest = std::max(frame.width(), frame.height());
  const auto whole = static_cast<std::uint64_t>(std::max(0.0, std::ceil(largest))) + 1;
  return 1 + detail::digitsOfRun(whole, 1) + 1 + decimals;
}

class SvgFile {
 public:
  // elements: the largest element number drawn, for the bound of the labels' size.
  SvgFile(const svg::Picture& laidOut, std::int64_t elements)
      : picture(laidOut), largestElement(static_cast<std::uint64_t>(elements)) {}

  [[nodiscard]] BlockPlan plan() const {
    const std::string width = pixels(picture.frame().width());
    const std::string height = pixels(picture.frame().height());
    const bool elementNumbers = picture.anyElementLabel();
    BlockPlan plan;
    plan.text(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "
        "xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
        width + "\" height=\"" + height + "\" viewBox=\"0 0 " + width + " " + height +
        "\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n");
    const std::span<const svg::CellGroup> groups = picture.groups();
    for (std::size_t group = 0; group < groups.size(); ++group) {
      plan.text("<g class=\"" + std::string(groups[group].name) + "\" fill=\"" +
                std::string(groups[group].fill) + "\" stroke=\"#24292f\" stroke-width=\"1\">\n");
      // Progress counts each cell twice, for its polygon and for its number's place, whether
      // or not any number is drawn.
      plan.items(
          groups[group].cells, TextItemsPerBlock,
          [this, group](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
            polygons(group, first, count, out);
          },
          [this, group] { return polygonsBound(group); }, elementNumbers ? 1 : 2);
      plan.text("</g>\n");
    }
    if (elementNumbers) {
      plan.text(R"(<g class="element-numbers" font-family="sans-serif" font-size="12")"
                R"( text-anchor="middle" fill="#24292f">)"
                "\n");
      for (std::size_t group = 0; group < groups.size(); ++group) {
        plan.items(
            groups[group].cells, TextItemsPerBlock,
            [this, group](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
              elementLabels(group, first, count, out);
            },
            [this, group] { return labelsBound(group); });
      }
      plan.text("</g>\n");
    }
    const std::vector<svg::NodeLabel>& nodes = picture.nodeLabels();
    if (!nodes.empty()) {
      plan.text(R"(<g class="node-numbers" font-family="sans-serif" font-size="10")"
                R"( fill="#0b57d0">)"
                "\n");
      plan.items(nodes.size(), TextItemsPerBlock,
                 [&nodes](std::uint64_t first, std::uint64_t count, BlockBuffer& out) {
                   for (std::uint64_t k = first; k < first + count; ++k) {
                     putLabel(out, nodes[k].x, nodes[k].y, nodes[k].node);
                   }
                 });
      plan.text("</g>\n");
    }
    plan.text("</svg>\n");
    return plan;
  }

 private:
  // "<polygon points="x,y x,y x,y x,y"/>" and its line end, for each cell of group: at most.
  [[nodiscard]] std::optional<FileSize> polygonsBound(std::size_t group) const {
    const std::uint64_t corner = 2 * coordinateChars(picture.frame()) + 1;
    const std::uint64_t line = std::string_view("<polygon points=\"\"/>\n").size() + 4 * corner + 3;
    return FileSize{picture.groups()[group].cells * line, false};
  }

  // "<text x="x" y="y">k</text>" and its line end, for each cell of group whose number fits: at
  // most one a cell, k no longer than the largest element's number.
  [[nodiscard]] std::optional<FileSize> labelsBound(std::size_t group) const {
    const std::uint64_t line = std::string_view("<text x=\"\" y=\"\"></text>\n").size() +
                               2 * coordinateChars(picture.frame()) +
                               detail::digitsOfRun(largestElement, 1);
    return FileSize{picture.groups()[group].cells * line, false};
  }

  void polygons(std::size_t group, std::uint64_t first, std::uint64_t count,
                BlockBuffer& out) const {
    picture.forCells(group, first, count, [&out](const DrawnCell& cell) {
      out.text("<polygon points=\"");
      for (std::size_t corner = 0; corner < cell.corners.size(); ++corner) {
        if (corner > 0) {
          out.character(' ');
        }
        out.fixed(cell.corners.at(corner).x, decimals);
        out.character(',');
        out.fixed(cell.corners.at(corner).y, decimals);
      }
      out.text("\"/>\n");
    });
  }

  void elementLabels(std::size_t group, std::uint64_t first, std::uint64_t count,
                     BlockBuffer& out) const {
    picture.forCells(group, first, count, [this, &out](const DrawnCell& cell) {
      if (const std::optional<Point> at = picture.elementLabel(cell)) {
        putLabel(out, at->x, at->y, cell.element);
      }
    });
  }

  const svg::Picture& picture;
  std::uint64_t largestElement;
};

}  // namespace

FileSize detail::svgSize(const MeshSource& source) {
  requireWithinLimits(Format::Svg, source);
  const std::unique_ptr<svg::Picture> picture =
      source.dimension() == 3 ? svg::boxPicture(source) : svg::planePicture(source);
  return SvgFile(*picture, source.elementCount()).plan().size();
}

void writeSvg(BlockSink& sink, const MeshSource& source, const WriteOptions& options,
              FilePart part) {
  requireWithinLimits(Format::Svg, source);
  const std::unique_ptr<svg::Picture> picture =
      source.dimension() == 3 ? svg::boxPicture(source) : svg::planePicture(source);
  // The plan's blocks call back into the file: it lives until they are written.
  const SvgFile file(*picture, source.elementCount());
  const BlockPlan plan = file.plan();
  plan.write(sink, options, part);
}

}  // namespace rectmesh::io
