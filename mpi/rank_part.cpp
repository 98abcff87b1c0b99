#include <rectmesh/mpi/rank_part.hpp>

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>

#include <rectmesh/elements/cell_type.hpp>
#include <rectmesh/io/sources/axis_partition.hpp>
#include <rectmesh/io/sources/structured_partition.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mpi/detail/rank_grid.hpp>

namespace rectmesh::mpi {

namespace {

using detail::cellGap;
using detail::firstOwnedPoint;
using detail::partOfCell;
using detail::partOfPoint;

// Calls visit(start, length) for every run of length points from start along axes[0] of the
// block count[a] from first[a], the runs along axes[1], then axes[2] ...: in increasing node
// number when axes are the mesh's order.
template <std::size_t D, typename Visit>
void forEachRun(const std::array<std::int64_t, D>& first, const std::array<std::int64_t, D>& count,
                const std::array<std::size_t, D>& axes, Visit&& visit) {
  if (std::ranges::any_of(count, [](std::int64_t along) { return along <= 0; })) {
    return;
  }
  std::array<std::int64_t, D> point = first;
  for (;;) {
    visit(std::as_const(point), count.at(axes[0]));
    std::size_t axis = 1;
    for (; axis < D; ++axis) {
      const std::size_t along = axes.at(axis);
      if (++point.at(along) < first.at(along) + count.at(along)) {
        break;
      }
      point.at(along) = first.at(along);
    }
    if (axis == D) {
      return;
    }
  }
}

// Calls visit(point) for every point of the block, in the order of forEachRun.
template <std::size_t D, typename Visit>
void forEachPoint(const std::array<std::int64_t, D>& first,
                  const std::array<std::int64_t, D>& count, const std::array<std::size_t, D>& axes,
                  Visit&& visit) {
  const std::size_t fast = axes[0];
  forEachRun<D>(first, count, axes,
                [&](const std::array<std::int64_t, D>& start, std::int64_t length) {
                  std::array<std::int64_t, D> point = start;
                  for (; point.at(fast) < start.at(fast) + length; ++point.at(fast)) {
                    visit(std::as_const(point));
                  }
                });
}

// A point's coordinates by axis.
constexpr std::array<double Point3::*, 3> coordinateOf{&Point3::x, &Point3::y, &Point3::z};

// x fastest.
template <std::size_t D>
constexpr std::array<std::size_t, D> naturalAxes() {
  std::array<std::size_t, D> axes{};
  std::iota(axes.begin(), axes.end(), std::size_t{0});
  return axes;
}

// Refusals before anything is built, in the words of the arguments.
void requireArguments(int rank, int size, int ghostLayers) {
  if (size < 1) {
    throw std::invalid_argument("RankPart: size " + std::to_string(size) + " must be at least 1");
  }
  if (rank < 0 || rank >= size) {
    throw std::invalid_argument("RankPart: rank " + std::to_string(rank) + " is not within 0 .. " +
                                std::to_string(size - 1));
  }
  if (ghostLayers < 0) {
    throw std::invalid_argument("RankPart: ghost layers " + std::to_string(ghostLayers) +
                                " must be at least 0");
  }
}

}  // namespace

template <std::size_t D>
RankPart<D>::RankPart(const StructuredMesh<D>& mesh, int rank, int size, int ghostLayers,
                      Stencil stencil)
    : whole(mesh), ownRank(rank), rankCount(size), layers(ghostLayers), shape(stencil) {
  requireArguments(rank, size, ghostLayers);
  Index meshCells{};
  for (std::size_t axis = 0; axis < D; ++axis) {
    meshCells.at(axis) = mesh.cells(axis);
  }
  // Refuses, naming the counts, a size the mesh cannot be cut into.
  const io::StructuredPartition<D> partition(meshCells, size);
  const io::StructuredBlock<D> block = partition.block(rank);
  owned = {block.first, block.count};
  std::int64_t rest = rank;
  for (std::size_t axis = 0; axis < D; ++axis) {
    blocks.at(axis) = partition.blocksAlong(axis);
    place.at(axis) = rest % blocks.at(axis);
    rest /= blocks.at(axis);
    const std::int64_t from = std::max<std::int64_t>(0, owned.first.at(axis) - ghostLayers);
    const std::int64_t to =
        std::min(meshCells.at(axis), owned.first.at(axis) + owned.count.at(axis) + ghostLayers);
    local.first.at(axis) = from;
    local.count.at(axis) = to - from;
  }

  // Per axis: the last owned box, the lattice (`order` points a box), the node strides of the
  // mesh's axis order, and the owned nodes' box.
  const std::int64_t order = cellInfo(mesh.cellType()).order;
  const auto axes = axisOrderAxes<D>(mesh.order());
  Index ownedLast{};
  Index latticeFirst{};
  Index latticeCount{};
  Index tableStride{};
  Index nodeStride{};
  Index ownedPointFirst{};
  Index ownedPointCount{};
  std::int64_t tableSize = 1;
  for (std::size_t axis = 0; axis < D; ++axis) {
    ownedLast.at(axis) = owned.first.at(axis) + owned.count.at(axis) - 1;
    latticeFirst.at(axis) = local.first.at(axis) * order;
    latticeCount.at(axis) = (local.count.at(axis) * order) + 1;
    tableStride.at(axis) = tableSize;
    tableSize *= latticeCount.at(axis);
    ownedPointFirst.at(axis) = firstOwnedPoint(owned.first.at(axis), order);
    ownedPointCount.at(axis) =
        ((owned.first.at(axis) + owned.count.at(axis)) * order) - ownedPointFirst.at(axis) + 1;
  }
  std::int64_t stride = 1;
  for (const std::size_t axis : axes) {
    nodeStride.at(axis) = stride;
    stride *= (meshCells.at(axis) * order) + 1;
  }

  const auto withinLayers = [&](const Index& box) {
    if (shape == Stencil::Box) {
      return true;  // the local block is the box stencil's reach
    }
    std::int64_t gaps = 0;
    for (std::size_t axis = 0; axis < D; ++axis) {
      gaps += cellGap(box.at(axis), owned.first.at(axis), ownedLast.at(axis));
    }
    return gaps <= layers;
  };
  const auto isOwnedBox = [&](const Index& box) {
    for (std::size_t axis = 0; axis < D; ++axis) {
      if (cellGap(box.at(axis), owned.first.at(axis), ownedLast.at(axis)) != 0) {
        return false;
      }
    }
    return true;
  };

  // Nodes: the owned box of the lattice, then the rest of the local lattice, each in the mesh's
  // axis order, so in increasing number.
  std::array<std::vector<double>, D> coordinates;
  for (std::size_t axis = 0; axis < D; ++axis) {
    const AxisLines& lines = mesh.lines(axis);
    auto& along = coordinates.at(axis);
    along.resize(static_cast<std::size_t>(latticeCount.at(axis)));
    for (std::int64_t k = 0; k < latticeCount.at(axis); ++k) {
      const std::int64_t point = latticeFirst.at(axis) + k;
      const std::int64_t line = point / order;
      along[static_cast<std::size_t>(k)] =
          point % order == 0 ? lines[line] : std::midpoint(lines[line], lines[line + 1]);
    }
  }
  // Every point of the box stencil's lattice is a node; the star leaves some out.
  if (shape == Stencil::Box) {
    pointNodes.resize(static_cast<std::size_t>(tableSize));
  } else {
    pointNodes.assign(static_cast<std::size_t>(tableSize), -1);
  }
  // Written in place up to the lattice's size, and cut to the nodes there are at the end.
  nodes.resize(static_cast<std::size_t>(tableSize));
  nodeRanks.resize(nodes.size());
  positions.resize(nodes.size());
  rankOrdered.resize(nodes.size());
  std::size_t nodesMade = 0;

  // The start of each rank's run of the rank-contiguous numbering: the ranks before it own every
  // point before its owned box along its slowest rank axis, and so on down the axes.
  const auto rankStart = [&](const Index& parts) {
    std::int64_t start = 0;
    std::int64_t slower = 1;
    for (std::size_t axis = D; axis-- > 0;) {
      std::int64_t faster = 1;
      for (std::size_t before = 0; before < axis; ++before) {
        faster *= (meshCells.at(before) * order) + 1;
      }
      const io::detail::AxisPart part =
          io::detail::axisPart(meshCells.at(axis), blocks.at(axis), parts.at(axis));
      const std::int64_t pointFirst = firstOwnedPoint(part.first, order);
      start += pointFirst * faster * slower;
      slower *= ((part.first + part.cells) * order) - pointFirst + 1;
    }
    return start;
  };
  rankNodeStart = rankStart(place);

  // Adds the run of length nodes from point along the fast axis, owned by owner, the first
  // numbered firstNumber in the rank-contiguous numbering and each the one before plus one (a
  // run within one rank's owned box).
  const std::size_t fast = axes[0];
  const auto addNodes = [&](const Index& point, std::int64_t length, int owner,
                            std::int64_t firstNumber) {
    std::int64_t slot = 0;
    GlobalNumber number = 1;
    Point3 at{};
    for (std::size_t axis = 0; axis < D; ++axis) {
      const std::int64_t offset = point.at(axis) - latticeFirst.at(axis);
      slot += offset * tableStride.at(axis);
      number += point.at(axis) * nodeStride.at(axis);
      at.*coordinateOf.at(axis) = coordinates.at(axis)[static_cast<std::size_t>(offset)];
    }
    const double* fastLines =
        coordinates.at(fast).data() + (point.at(fast) - latticeFirst.at(fast));
    const std::int64_t slotStep = tableStride.at(fast);
    const std::int64_t numberStep = nodeStride.at(fast);
    double Point3::*const moving = coordinateOf.at(fast);
    for (std::int64_t k = 0; k < length; ++k) {
      pointNodes[static_cast<std::size_t>(slot + (k * slotStep))] =
          static_cast<std::int64_t>(nodesMade);
      nodes[nodesMade] = number + (k * numberStep);
      nodeRanks[nodesMade] = owner;
      Point3& position = positions[nodesMade];
      position = at;
      position.*moving = fastLines[k];
      rankOrdered[nodesMade] = firstNumber + k;
      ++nodesMade;
    }
  };
  std::int64_t nextOwnedNumber = rankNodeStart;
  forEachRun<D>(ownedPointFirst, ownedPointCount, axes,
                [&](const Index& start, std::int64_t length) {
                  addNodes(start, length, rank, nextOwnedNumber);
                  nextOwnedNumber += length;
                });
  ownedNodes = static_cast<std::int64_t>(nodesMade);

  // A lattice point is a local node when a local box holds it: the boxes around it along each
  // axis that lie nearest the owned ones are within the layers, or none is.
  const auto isLocalPoint = [&](const Index& point) {
    if (shape == Stencil::Box) {
      return true;
    }
    std::int64_t gaps = 0;
    for (std::size_t axis = 0; axis < D; ++axis) {
      const std::int64_t low =
          std::max<std::int64_t>(0, ((point.at(axis) + order - 1) / order) - 1);
      const std::int64_t high = std::min(meshCells.at(axis) - 1, point.at(axis) / order);
      gaps += std::min(cellGap(low, owned.first.at(axis), ownedLast.at(axis)),
                       cellGap(high, owned.first.at(axis), ownedLast.at(axis)));
    }
    return gaps <= layers;
  };
  // Adds the local points of the run from `from` to end (exclusive) along the fast axis that
  // other ranks own: a stretch at a time that one rank owns along the fast axis (the nodes of a
  // block along an axis, from its first owned point to the point that ends its last box), whose
  // numbers in the rank-contiguous numbering follow one another.
  const auto addOthers = [&](Index point, std::int64_t end) {
    while (point.at(fast) < end) {
      if (!isLocalPoint(point)) {
        ++point.at(fast);
        continue;
      }
      Index parts{};
      std::int64_t owner = 0;
      for (std::size_t axis = D; axis-- > 0;) {
        parts.at(axis) = partOfPoint(meshCells.at(axis), blocks.at(axis), order, point.at(axis));
        owner = (owner * blocks.at(axis)) + parts.at(axis);
      }
      // The node's place in its owner's box, counted in the mesh's axis order.
      std::int64_t within = 0;
      std::int64_t faster = 1;
      std::int64_t ownerEnd = end;
      for (const std::size_t axis : axes) {
        const io::detail::AxisPart part =
            io::detail::axisPart(meshCells.at(axis), blocks.at(axis), parts.at(axis));
        const std::int64_t pointFirst = firstOwnedPoint(part.first, order);
        within += (point.at(axis) - pointFirst) * faster;
        const std::int64_t pointEnd = ((part.first + part.cells) * order) + 1;
        faster *= pointEnd - pointFirst;
        if (axis == fast) {
          ownerEnd = std::min(end, pointEnd);
        }
      }
      // The star's reach may end before the owner's stretch does.
      Index next = point;
      ++next.at(fast);
      while (next.at(fast) < ownerEnd && isLocalPoint(next)) {
        ++next.at(fast);
      }
      addNodes(point, next.at(fast) - point.at(fast), static_cast<int>(owner),
               rankStart(parts) + within);
      point.at(fast) = next.at(fast);
    }
  };
  // The rest of the lattice, run by run, leaving out the part of a run in the owned box.
  forEachRun<D>(latticeFirst, latticeCount, axes, [&](const Index& start, std::int64_t length) {
    const std::int64_t end = start.at(fast) + length;
    bool crosses = true;
    for (std::size_t slower = 1; slower < D; ++slower) {
      const std::size_t axis = axes.at(slower);
      const std::int64_t offset = start.at(axis) - ownedPointFirst.at(axis);
      crosses = crosses && offset >= 0 && offset < ownedPointCount.at(axis);
    }
    const std::int64_t skipFrom = crosses ? ownedPointFirst.at(fast) : end;
    const std::int64_t skipTo = crosses ? ownedPointFirst.at(fast) + ownedPointCount.at(fast) : end;
    addOthers(start, skipFrom);
    Index after = start;
    after.at(fast) = skipTo;
    addOthers(after, end);
  });
  nodes.resize(nodesMade);
  nodeRanks.resize(nodesMade);
  positions.resize(nodesMade);
  rankOrdered.resize(nodesMade);

  // Cells: the owned boxes', then the ghosts', x fastest, so in increasing number. Each cell's
  // nodes are the same offsets in the lattice from its box's lowest point for every box, read
  // once from the mesh's own connectivity of the first owned box.
  const std::int64_t perBox = cellsPerGridBox(mesh.cellType());
  const std::size_t perCell = cellInfo(mesh.cellType()).nodes;
  const std::size_t perBoxNodes = perCell * static_cast<std::size_t>(perBox);
  const auto boxNumber = [&](const Index& box) {
    GlobalNumber number = 0;
    for (std::size_t axis = D; axis-- > 0;) {
      number = (number * meshCells.at(axis)) + box.at(axis);
    }
    return number;
  };
  std::vector<GlobalNumber> pattern(perBoxNodes);
  mesh.elementNodes((boxNumber(owned.first) * perBox) + 1, pattern);
  std::vector<std::int64_t> offsets(perBoxNodes);
  for (std::size_t k = 0; k < perBoxNodes; ++k) {
    std::int64_t left = pattern[k] - 1;
    std::int64_t offset = 0;
    for (std::size_t slow = D; slow-- > 0;) {
      const std::size_t axis = axes.at(slow);
      offset +=
          ((left / nodeStride.at(axis)) - (owned.first.at(axis) * order)) * tableStride.at(axis);
      left %= nodeStride.at(axis);
    }
    offsets[k] = offset;
  }
  // Written in place up to the local block's cells, and cut to the cells there are at the end.
  std::size_t cellsMade = 0;
  const auto addBox = [&](const Index& box, int owner) {
    const GlobalNumber number = boxNumber(box);
    std::int64_t base = 0;
    for (std::size_t axis = 0; axis < D; ++axis) {
      base += ((box.at(axis) * order) - latticeFirst.at(axis)) * tableStride.at(axis);
    }
    std::int64_t* const cellCorners = corners.data() + (cellsMade * perCell);
    for (std::size_t k = 0; k < perBoxNodes; ++k) {
      cellCorners[k] = pointNodes[static_cast<std::size_t>(base + offsets[k])];
    }
    for (std::int64_t cell = 0; cell < perBox; ++cell) {
      cells[cellsMade] = (number * perBox) + cell + 1;
      cellRanks[cellsMade] = owner;
      ++cellsMade;
    }
  };
  std::int64_t localBoxes = 1;
  for (std::size_t axis = 0; axis < D; ++axis) {
    localBoxes *= local.count.at(axis);
  }
  cells.resize(static_cast<std::size_t>(localBoxes * perBox));
  cellRanks.resize(cells.size());
  corners.resize(cells.size() * perCell);
  constexpr auto natural = naturalAxes<D>();
  forEachRun<D>(owned.first, owned.count, natural, [&](const Index& start, std::int64_t length) {
    Index box = start;
    for (; box[0] < start[0] + length; ++box[0]) {
      addBox(box, rank);
    }
  });
  ownedCells = static_cast<std::int64_t>(cellsMade);
  const auto ownerOfBox = [&](const Index& box) {
    std::int64_t owner = 0;
    for (std::size_t axis = D; axis-- > 0;) {
      owner =
          (owner * blocks.at(axis)) + partOfCell(meshCells.at(axis), blocks.at(axis), box.at(axis));
    }
    return static_cast<int>(owner);
  };
  forEachPoint<D>(local.first, local.count, natural, [&](const Index& box) {
    if (!isOwnedBox(box) && withinLayers(box)) {
      addBox(box, ownerOfBox(box));
    }
  });
  cells.resize(cellsMade);
  cellRanks.resize(cellsMade);
  corners.resize(cellsMade * perCell);

  // Neighbours: blocks at least one box wide, so those within reach are at most that many
  // blocks away along each axis.
  const std::int64_t reach = std::max(layers, 1);
  Index windowFirst{};
  Index windowCount{};
  for (std::size_t axis = 0; axis < D; ++axis) {
    windowFirst.at(axis) = std::max<std::int64_t>(0, place.at(axis) - reach);
    windowCount.at(axis) =
        std::min(blocks.at(axis) - 1, place.at(axis) + reach) - windowFirst.at(axis) + 1;
  }
  forEachPoint<D>(windowFirst, windowCount, natural, [&](const Index& other) {
    std::int64_t largest = 0;
    std::int64_t sum = 0;
    std::int64_t otherRank = 0;
    for (std::size_t axis = D; axis-- > 0;) {
      const io::detail::AxisPart part =
          io::detail::axisPart(meshCells.at(axis), blocks.at(axis), other.at(axis));
      const std::int64_t gap = other.at(axis) < place.at(axis)
                                   ? owned.first.at(axis) - (part.first + part.cells - 1)
                               : other.at(axis) > place.at(axis) ? part.first - ownedLast.at(axis)
                                                                 : 0;
      largest = std::max(largest, gap);
      sum += gap;
      otherRank = (otherRank * blocks.at(axis)) + other.at(axis);
    }
    const bool sharesNode = largest <= 1;
    const bool ghosts = shape == Stencil::Box ? largest <= layers : sum <= layers;
    if (otherRank != rank && (sharesNode || ghosts)) {
      near.push_back(static_cast<int>(otherRank));
    }
  });
}

template <std::size_t D>
std::int64_t RankPart<D>::localNode(GlobalNumber node) const noexcept {
  if (node < 1 || node > whole.nodeCount()) {
    return -1;
  }
  const std::int64_t order = cellInfo(whole.cellType()).order;
  const auto axes = axisOrderAxes<D>(whole.order());
  Index strides{};
  std::int64_t stride = 1;
  for (const std::size_t axis : axes) {
    strides.at(axis) = stride;
    stride *= (whole.cells(axis) * order) + 1;
  }
  std::int64_t left = node - 1;
  std::int64_t slot = 0;
  std::int64_t tableStride = 1;
  Index point{};
  for (std::size_t slow = D; slow-- > 0;) {
    const std::size_t axis = axes.at(slow);
    point.at(axis) = left / strides.at(axis);
    left %= strides.at(axis);
  }
  for (std::size_t axis = 0; axis < D; ++axis) {
    const std::int64_t offset = point.at(axis) - (local.first.at(axis) * order);
    const std::int64_t along = (local.count.at(axis) * order) + 1;
    if (offset < 0 || offset >= along) {
      return -1;
    }
    slot += offset * tableStride;
    tableStride *= along;
  }
  return pointNodes[static_cast<std::size_t>(slot)];
}

template <std::size_t D>
std::vector<SideFace> RankPart<D>::sideFaces(Side side) const {
  const auto sides = sidesOf(static_cast<int>(D));
  if (std::ranges::find(sides, side) == sides.end()) {
    throw std::invalid_argument("RankPart::sideFaces: " + std::to_string(static_cast<int>(side)) +
                                " is no side of a " + std::to_string(D) + "-dimensional mesh");
  }
  // The side's axis and end: bottom and top y, right and left x, back and front z.
  constexpr std::array<std::size_t, 6> sideAxis{1, 0, 1, 0, 2, 2};
  constexpr std::array<bool, 6> upperEnd{false, true, true, false, false, true};
  const auto which = static_cast<std::size_t>(side);
  const std::size_t axis = sideAxis.at(which);
  const bool onSide = upperEnd.at(which)
                          ? owned.first.at(axis) + owned.count.at(axis) == whole.cells(axis)
                          : owned.first.at(axis) == 0;
  std::vector<SideFace> faces;
  if (!onSide) {
    return faces;
  }
  std::int64_t boxesOnSide = 1;
  for (std::size_t other = 0; other < D; ++other) {
    if (other != axis) {
      boxesOnSide *= whole.cells(other);
    }
  }
  const std::int64_t perBox = whole.sideFaceCount(side) / boxesOnSide;
  const auto take = [&](std::int64_t firstBox, std::int64_t boxes) {
    const std::size_t at = faces.size();
    faces.resize(at + static_cast<std::size_t>(boxes * perBox));
    whole.sideFaces(side, firstBox * perBox, std::span(faces).subspan(at));
  };
  if constexpr (D == 2) {
    // Counter-clockwise around the domain: the top and the left run backwards.
    const std::size_t along = 1 - axis;
    const std::int64_t first = owned.first.at(along);
    const std::int64_t count = owned.count.at(along);
    const bool backwards = side == Side::Top || side == Side::Left;
    take(backwards ? whole.cells(along) - first - count : first, count);
  } else {
    // In increasing element number: the first other axis fastest.
    const std::size_t fast = axis == 0 ? 1 : 0;
    const std::size_t slow = axis == 2 ? 1 : 2;
    for (std::int64_t row = owned.first.at(slow); row < owned.first.at(slow) + owned.count.at(slow);
         ++row) {
      take((row * whole.cells(fast)) + owned.first.at(fast), owned.count.at(fast));
    }
  }
  return faces;
}

template class RankPart<2>;
template class RankPart<3>;

}  // namespace rectmesh::mpi
