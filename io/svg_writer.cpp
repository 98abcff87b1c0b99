#include <rectmesh/io/svg_writer.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <rectmesh/io/block_writer.hpp>
#include <rectmesh/io/progress.hpp>

namespace rectmesh::io {

namespace {

constexpr double pictureWidth = 640.0;
constexpr double margin = 24.0;
// A picture no taller than this, whatever the domain's shape.
constexpr double largestHeight = 1280.0;
constexpr double elementFont = 14.0;
constexpr double nodeFont = 10.0;
// Width of a digit against the font size, for sans-serif faces.
constexpr double digitWidth = 0.6;
constexpr int decimals = 2;

int digits(std::int64_t value) noexcept {
  int count = 1;
  for (; value >= 10; value /= 10) {
    ++count;
  }
  return count;
}

// Where the picture's pixels lie: x to the right, y upwards in the mesh but downwards in SVG.
struct Frame {
  double minX = 0.0;
  double maxY = 0.0;
  double scale = 1.0;
  double height = 2 * margin;

  [[nodiscard]] double px(double x) const noexcept { return margin + (x - minX) * scale; }
  [[nodiscard]] double py(double y) const noexcept { return margin + (maxY - y) * scale; }
};

Frame frameOf(std::span<const Point> positions) {
  Frame frame;
  if (positions.empty()) {
    return frame;
  }
  double minX = std::numeric_limits<double>::infinity();
  double maxX = -minX;
  double minY = minX;
  double maxY = -minX;
  for (const Point& point : positions) {
    minX = std::min(minX, point.x);
    maxX = std::max(maxX, point.x);
    minY = std::min(minY, point.y);
    maxY = std::max(maxY, point.y);
  }
  frame.minX = minX;
  frame.maxY = maxY;
  frame.scale = std::min((pictureWidth - 2 * margin) / (maxX - minX),
                         (largestHeight - 2 * margin) / (maxY - minY));
  frame.height = std::ceil((maxY - minY) * frame.scale + 2 * margin);
  return frame;
}

// The narrowest side of any element, in pixels: what every label must fit into.
double smallestSide(const MeshData& data, const Frame& frame) {
  double smallest = std::numeric_limits<double>::infinity();
  const std::int32_t elements = data.mesh.elementCount();
  for (std::int32_t index = 0; index < elements; ++index) {
    const NodeArray corners = data.mesh.nodes(index);
    const Point& lowerLeft = data.positions[static_cast<std::size_t>(corners[0] - 1)];
    const Point& lowerRight = data.positions[static_cast<std::size_t>(corners[1] - 1)];
    const Point& upperLeft = data.positions[static_cast<std::size_t>(corners[3] - 1)];
    smallest = std::min(
        {smallest, std::abs(lowerRight.x - lowerLeft.x), std::abs(upperLeft.y - lowerLeft.y)});
  }
  return smallest * frame.scale;
}

class SvgWriter {
 public:
  SvgWriter(std::ostream& out, const MeshData& data) : w(out, "svg"), source(data) {}

  void write(const Progress& progress) {
    const std::int32_t elements = source.mesh.elementCount();
    const std::int32_t nodes = source.mesh.nodeCount();
    const double side = elements > 0 ? smallestSide(source, frame) : 0.0;
    // An element's number needs its width and some air; node numbers sit at both ends of an
    // edge, beside the element's number.
    const double elementLabel = digitWidth * elementFont * digits(elements) + elementFont;
    const double nodeLabel = digitWidth * nodeFont * digits(nodes) + 4.0;
    const bool numberElements = elements > 0 && side >= std::max(elementLabel, 2 * elementFont);
    const bool numberNodes = numberElements && side >= elementLabel + 2 * nodeLabel;

    auto total = static_cast<std::uint64_t>(elements);
    total += numberElements ? static_cast<std::uint64_t>(elements) : 0;
    total += numberNodes ? static_cast<std::uint64_t>(nodes) : 0;
    ProgressMeter meter(progress, total);

    w.text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"");
    w.text(" width=\"");
    w.integer(static_cast<int>(pictureWidth));
    w.text("\" height=\"");
    w.fixed(frame.height, 0);
    w.text("\" viewBox=\"0 0 ");
    w.integer(static_cast<int>(pictureWidth));
    w.character(' ');
    w.fixed(frame.height, 0);
    w.text("\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n");

    w.text("<g class=\"elements\" fill=\"#eef3fb\" stroke=\"#24292f\" stroke-width=\"1\">\n");
    for (std::int32_t index = 0; index < elements; ++index) {
      w.text("<polygon points=\"");
      const NodeArray corners = source.mesh.nodes(index);
      for (std::size_t corner = 0; corner < corners.size(); ++corner) {
        if (corner > 0) {
          w.character(' ');
        }
        pixel(corners[corner]);
      }
      w.text("\"/>\n");
      meter.advance();
    }
    w.text("</g>\n");

    if (numberElements) {
      w.text(R"(<g class="element-numbers" font-family="sans-serif" font-size="14")");
      w.text(R"( text-anchor="middle" fill="#24292f">)"
             "\n");
      for (std::int32_t index = 0; index < elements; ++index) {
        const NodeArray corners = source.mesh.nodes(index);
        double x = 0.0;
        double y = 0.0;
        for (const NodeNumber node : corners) {
          x += at(node).x / 4;
          y += at(node).y / 4;
        }
        // Lowered by about a third of the font, so that the digits' middle is the element's.
        label(frame.px(x), frame.py(y) + elementFont * 0.35, index + 1);
        meter.advance();
      }
      w.text("</g>\n");
    }

    if (numberNodes) {
      w.text(R"(<g class="node-numbers" font-family="sans-serif" font-size="10")");
      w.text(R"( fill="#0b57d0">)"
             "\n");
      for (std::int32_t node = 1; node <= nodes; ++node) {
        label(frame.px(at(node).x) + 3.0, frame.py(at(node).y) - 3.0, node);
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

  void pixel(NodeNumber node) {
    w.fixed(frame.px(at(node).x), decimals);
    w.character(',');
    w.fixed(frame.py(at(node).y), decimals);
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
  Frame frame = frameOf(source.positions);
};

}  // namespace

void writeSvg(std::ostream& out, const MeshData& data, const WriteOptions& options) {
  checkMeshData(data, Format::Svg);
  SvgWriter(out, data).write(options.progress);
}

}  // namespace rectmesh::io
