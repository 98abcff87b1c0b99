#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <rectmesh/elements/node_numbers.hpp>
#include <rectmesh/elements/point.hpp>

#include <rectmesh/io/formats/svg_layout.hpp>

// What the SVG writer draws, in pixels: quadrilaterals in groups, each with its element's number
// where that fits, and the nodes' numbers that fit. A mesh in the plane is one group of its
// elements (svg_plane_picture.hpp), a box the three faces it shows (svg_box_picture.hpp); the
// writer draws either the same way. Private to the writer.

namespace rectmesh::io::svg {

/// A quadrilateral as drawn: an element in the plane or a face of a hexahedron, with the
/// element's number and its corners in pixels from the lower left, counter-clockwise as seen.
struct DrawnCell {
  std::int64_t element = 0;
  std::array<Point, 4> corners{};
  /// The group it is drawn in.
  std::size_t group = 0;
};

/// What is done with each cell read.
using CellUse = std::function<void(const DrawnCell& cell)>;

/// Cells drawn in one fill, after the groups before them.
struct CellGroup {
  std::string_view name;
  std::string_view fill;
  std::uint64_t cells = 0;
};

/// A node's number and the start of its baseline, in pixels.
struct NodeLabel {
  GlobalNumber node = 0;
  double x = 0.0;
  double y = 0.0;
  friend bool operator<(const NodeLabel& a, const NodeLabel& b) noexcept { return a.node < b.node; }
};

/// A picture laid out: its canvas, its cells (read in blocks, on several threads at once) and
/// the numbers that fit. It keeps only the node numbers, which the canvas bounds.
class Picture {
 public:
  Picture() = default;
  Picture(const Picture&) = delete;
  Picture(Picture&&) = delete;
  Picture& operator=(const Picture&) = delete;
  Picture& operator=(Picture&&) = delete;
  virtual ~Picture() = default;

  [[nodiscard]] virtual const Frame& frame() const noexcept = 0;
  /// In the order they are drawn, the farthest first.
  [[nodiscard]] virtual std::span<const CellGroup> groups() const noexcept = 0;
  /// Calls use with cells first .. first + count - 1 (from 0) of group, in order, reading them
  /// a block at a time.
  virtual void forCells(std::size_t group, std::uint64_t first, std::uint64_t count,
                        const CellUse& use) const = 0;
  /// The middle of the baseline of cell's element number, when the number fits.
  [[nodiscard]] virtual std::optional<Point> elementLabel(const DrawnCell& cell) const = 0;
  /// Whether some element's number fits.
  [[nodiscard]] virtual bool anyElementLabel() const noexcept = 0;
  /// The node numbers that fit, in increasing order.
  [[nodiscard]] virtual const std::vector<NodeLabel>& nodeLabels() const noexcept = 0;
};

}  // namespace rectmesh::io::svg
