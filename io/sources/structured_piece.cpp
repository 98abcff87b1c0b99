#include <rectmesh/io/sources/structured_piece.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>

#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/axis_order.hpp>
// The mesh library's own walk over a box's nodes, in the piece's numbers.
#include <rectmesh/mesh/detail/box_numbering.hpp>

namespace rectmesh::io {

namespace {

// The grid box (its place in a block of count boxes, x fastest) that element `first` (from 1) of
// the block lies in, and the element's place among its box's perBox cells.
template <std::size_t D>
std::pair<std::array<std::int64_t, D>, std::int64_t> boxOfElement(
    GlobalNumber first, std::int64_t perBox, const std::array<std::int64_t, D>& count) {
  std::array<std::int64_t, D> at{};
  std::int64_t rest = (first - 1) / perBox;
  for (std::size_t axis = 0; axis < D; ++axis) {
    at.at(axis) = rest % count.at(axis);
    rest /= count.at(axis);
  }
  return {at, (first - 1) % perBox};
}

bool within(std::int64_t first, std::int64_t count, std::int64_t length) noexcept {
  return first >= 0 && count >= 1 && count <= length && first <= length - count;
}

// "rows 2 + 2 and columns 0 + 1", or a box's layers, rows and columns.
template <std::size_t D>
std::string blockText(const StructuredBlock<D>& block) {
  const auto along = [&block](const char* name, std::size_t axis) {
    return std::string(name) + " " + std::to_string(block.first.at(axis)) + " + " +
           std::to_string(block.count.at(axis));
  };
  if constexpr (D == 2) {
    return along("rows", 1) + " and " + along("columns", 0);
  } else {
    return along("layers", 2) + ", " + along("rows", 1) + " and " + along("columns", 0);
  }
}

// "rows 2 + 2 and columns 0 + 1 are no block of a 3 x 4 grid", or of a box of its layers, rows
// and columns.
template <std::size_t D>
std::string notBlockText(const StructuredMesh<D>& mesh, const StructuredBlock<D>& block) {
  if constexpr (D == 2) {
    return "StructuredPiece: " + blockText(block) + " are no block of a " +
           std::to_string(mesh.rows()) + " x " + std::to_string(mesh.columns()) + " grid";
  } else {
    return "StructuredPiece: " + blockText(block) + " are no block of a box of " +
           std::to_string(mesh.layers()) + " layers, " + std::to_string(mesh.rows()) +
           " rows and " + std::to_string(mesh.columns()) + " columns";
  }
}

template <std::size_t D>
const StructuredBlock<D>& checked(const StructuredMesh<D>& mesh, const StructuredBlock<D>& block) {
  for (std::size_t axis = 0; axis < D; ++axis) {
    if (!within(block.first.at(axis), block.count.at(axis), mesh.cells(axis))) {
      throw std::out_of_range(notBlockText(mesh, block));
    }
  }
  return block;
}

// Lines of unit cells: only the numbers of the block's mesh are read, never its positions.
template <std::size_t D>
StructuredMesh<D> numbersOf(const StructuredMesh<D>& mesh, const StructuredBlock<D>& block) {
  return {mesh.order(), [&block]<std::size_t... Axis>(std::index_sequence<Axis...>){
                            return std::array<AxisLines, D>{AxisLines::uniform(
                                block.count[Axis], 0.0, static_cast<double>(block.count[Axis]))...};
}
(std::make_index_sequence<D>()), mesh.cellType()
};  // namespace
}  // namespace rectmesh::io

}  // namespace

template <std::size_t D>
StructuredPiece<D>::StructuredPiece(const StructuredMesh<D>& mesh, const StructuredBlock<D>& block)
    : whole(mesh), part(checked(mesh, block)), own(numbersOf(mesh, block)) {}

template <std::size_t D>
StructuredPiece<D>::StructuredPiece(const StructuredMesh<D>& mesh, const StructuredBlock<D>& block,
                                    const StructuredBlock<D>& owned)
    : StructuredPiece(mesh, block) {
  for (std::size_t axis = 0; axis < D; ++axis) {
    const std::int64_t offset = checked(mesh, owned).first.at(axis) - block.first.at(axis);
    if (!within(offset, owned.count.at(axis), block.count.at(axis))) {
      throw std::out_of_range("StructuredPiece: the owned " + blockText(owned) +
                              " are not within the piece's " + blockText(block));
    }
  }
  ownedPart = owned;
}

template <std::size_t D>
template <typename Run>
void StructuredPiece<D>::forEachNodeRun(GlobalNumber first, std::size_t count, Run&& run) const {
  using Numbering = rectmesh::detail::BoxNumbering<D>;
  // Second-order cells have their nodes on the grid refined once, in the piece and the mesh.
  const std::int64_t order = cellInfo(whole.cellType()).order;
  typename Numbering::Index points{};
  for (std::size_t axis = 0; axis < D; ++axis) {
    points.at(axis) = part.count.at(axis) * order;
  }
  const Numbering numbering(points, axisOrderAxes<D>(whole.order()));
  numbering.forEachNodeRun(
      first, count,
      [&](std::size_t offset, std::size_t length, const typename Numbering::Index& start) {
        typename Numbering::Index point{};
        for (std::size_t axis = 0; axis < D; ++axis) {
          point.at(axis) = (part.first.at(axis) * order) + start.at(axis);
        }
        run(offset, length, whole.nodeAt(point));
      });
}

template <std::size_t D>
void StructuredPiece<D>::nodePositions(GlobalNumber first, std::span<Point3> out) const {
  forEachNodeRun(first, out.size(), [&](std::size_t offset, std::size_t length, GlobalNumber at) {
    whole.nodePositions(at, out.subspan(offset, length));
  });
}

template <std::size_t D>
void StructuredPiece<D>::globalNodeNumbers(GlobalNumber first, std::span<GlobalNumber> out) const {
  forEachNodeRun(first, out.size(), [&](std::size_t offset, std::size_t length, GlobalNumber at) {
    const std::span<GlobalNumber> run = out.subspan(offset, length);
    std::iota(run.begin(), run.end(), at);
  });
}

template <std::size_t D>
void StructuredPiece<D>::globalElementNumbers(GlobalNumber first,
                                              std::span<GlobalNumber> out) const {
  // Grid boxes are numbered x fastest in the piece and in the mesh alike, each box's cells one
  // after the other: runs along x.
  const std::int64_t perBox = cellsPerGridBox(whole.cellType());
  auto [at, within] = boxOfElement(first, perBox, part.count);
  for (std::size_t offset = 0; offset < out.size();) {
    const auto length = static_cast<std::size_t>(
        std::min<std::int64_t>(((part.count[0] - at[0]) * perBox) - within,
                               static_cast<std::int64_t>(out.size() - offset)));
    GlobalNumber start = 0;
    for (std::size_t axis = D; axis-- > 0;) {
      start = start * whole.cells(axis) + part.first.at(axis) + at.at(axis);
    }
    const std::span<GlobalNumber> run = out.subspan(offset, length);
    std::iota(run.begin(), run.end(), (start * perBox) + within + 1);
    offset += length;
    within = 0;
    at[0] = 0;
    for (std::size_t axis = 1; axis < D; ++axis) {
      if (++at.at(axis) < part.count.at(axis)) {
        break;
      }
      at.at(axis) = 0;
    }
  }
}

template <std::size_t D>
void StructuredPiece<D>::ghostElements(GlobalNumber first, std::span<std::uint8_t> out) const {
  if (!ownedPart) {
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    return;
  }
  // The grid box of each element and its place in the piece, walked x fastest as the elements
  // are numbered; a box is a ghost when it is outside the owned block along any axis.
  const std::int64_t perBox = cellsPerGridBox(whole.cellType());
  auto [at, within] = boxOfElement(first, perBox, part.count);
  const auto outside = [this](std::size_t axis, std::int64_t place) {
    const std::int64_t box = part.first.at(axis) + place;
    return box < ownedPart->first.at(axis) ||
           box >= ownedPart->first.at(axis) + ownedPart->count.at(axis);
  };
  bool rowOutside = false;
  for (std::size_t axis = 1; axis < D; ++axis) {
    rowOutside = rowOutside || outside(axis, at.at(axis));
  }
  for (std::uint8_t& ghost : out) {
    ghost = rowOutside || outside(0, at[0]) ? 1 : 0;
    if (++within < perBox) {
      continue;
    }
    within = 0;
    if (++at[0] < part.count[0]) {
      continue;
    }
    at[0] = 0;
    for (std::size_t axis = 1; axis < D; ++axis) {
      if (++at.at(axis) < part.count.at(axis)) {
        break;
      }
      at.at(axis) = 0;
    }
    rowOutside = false;
    for (std::size_t axis = 1; axis < D; ++axis) {
      rowOutside = rowOutside || outside(axis, at.at(axis));
    }
  }
}

template class StructuredPiece<2>;
template class StructuredPiece<3>;

}  // namespace rectmesh::io
