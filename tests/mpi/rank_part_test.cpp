// RankPart without MPI: every rank's part of a table of rectangles and boxes (each cell type,
// several axis orders), for 1 to 7 ranks, 0 to 2 ghost layers and both stencils, against what
// the whole serial mesh says cell by cell; and each rank's local cells and nodes under the box
// stencil against the piece of a .pvtu set with as many ghost layers, which an MPI program writes
// for its rank.

#include <rectmesh/mpi/rank_part.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include <rectmesh/elements/cell_type.hpp>
#include <rectmesh/io/files/piece_set.hpp>
#include <rectmesh/io/sources/structured_partition.hpp>
#include <rectmesh/io/sources/structured_piece.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

namespace rectmesh::mpi {
namespace {

// Builds the parts of all ranks in one process and checks them against answers found by brute
// force. A PartCase becomes a mesh in meshOf; checkEveryCut hands that mesh to checkParts for each
// size, layer count and stencil, and checkSetPieces compares parts with what io::setPiece returns.
// checkParts first derives cell and node owners from the owned blocks, and its later loops over
// ghosts, nodes, sides and neighbours read those tables, so that order matters. Serial supplies
// connectivity and positions by element number. The last two tests stand apart: refused arguments,
// and a mesh too large to list.
struct PartCase {
  const char* name;
  CellType type;
  AxisOrder order;
  std::array<std::int64_t, 3> cells;  // x, y, z; z unused in the plane
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in PartCase's
// namespace; without it a failing case would be printed as raw bytes.
void PrintTo(const PartCase& partCase, std::ostream* out) { *out << partCase.name; }

// Graded along x and z, uniform along y, so that positions tell the nodes apart.
template <std::size_t D>
StructuredMesh<D> meshOf(const PartCase& partCase) {
  // The lambda is called at once with the indices 0 to D - 1, and its pack expands to one
  // AxisLines per axis. With D == 2 cells.at(2) is never read.
  std::array<AxisLines, D> lines = [&]<std::size_t... Axis>(std::index_sequence<Axis...>) {
    return std::array<AxisLines, D>{
        (Axis == 1 ? AxisLines::uniform(partCase.cells.at(Axis), -1.0, 2.0)
                   : AxisLines::graded(partCase.cells.at(Axis), 0.5, 3.0, 1.2))...};
  }
  (std::make_index_sequence<D>());
  return StructuredMesh<D>(partCase.order, lines, partCase.type);
}

// The serial mesh, element by element.
template <std::size_t D>
struct Serial {
  explicit Serial(const StructuredMesh<D>& mesh)
      : perCell(cellInfo(mesh.cellType()).nodes),
        perBox(cellsPerGridBox(mesh.cellType())),
        nodes(static_cast<std::size_t>(mesh.elementCount()) * perCell),
        positions(static_cast<std::size_t>(mesh.nodeCount())) {
    // Both calls start at number 1 and fill the whole vector, so the nodes of element e begin at
    // (e - 1) * perCell and the position of node n is at n - 1.
    mesh.elementNodes(1, nodes);
    mesh.nodePositions(1, positions);
    for (std::size_t axis = 0; axis < D; ++axis) {
      cells.at(axis) = mesh.cells(axis);
    }
  }

  // The grid box of element `element` (from 1), x first.
  [[nodiscard]] std::array<std::int64_t, D> boxOf(GlobalNumber element) const {
    // Elements of one grid box have consecutive numbers, and boxes are counted x fastest whatever
    // the mesh's AxisOrder. With 2 triangles a box on 7 x 5 boxes, element 18 gives 17 / 2 = 8,
    // then 8 % 7 = 1 along x and 8 / 7 = 1 along y: box (1, 1).
    std::int64_t rest = (element - 1) / perBox;
    std::array<std::int64_t, D> box{};
    for (std::size_t axis = 0; axis < D; ++axis) {
      box.at(axis) = rest % cells.at(axis);
      rest /= cells.at(axis);
    }
    return box;
  }
  // A view into nodes, valid only while this Serial lives. Element 3 of a mesh with 4 nodes a cell
  // gets entries 8 to 11, in the mesh's own corner order.
  [[nodiscard]] std::span<const GlobalNumber> nodesOf(GlobalNumber element) const {
    return std::span(nodes).subspan(static_cast<std::size_t>(element - 1) * perCell, perCell);
  }

  // Has to stay declared before nodes: members are initialised in declaration order, and the size
  // of nodes is computed from perCell.
  std::size_t perCell;
  std::int64_t perBox;
  std::array<std::int64_t, D> cells{};
  std::vector<GlobalNumber> nodes;
  std::vector<Point3> positions;
};

// Tells whether a grid box lies in the part's owned block, from ownedFirst and ownedCount alone,
// so that ownership is derived apart from the part's cell lists. The range is half open along each
// axis: a block with first 3 and count 2 holds 3 and 4, and 5 has offset 2 and is turned down.
template <std::size_t D>
bool ownedBy(const RankPart<D>& part, const std::array<std::int64_t, D>& box) {
  for (std::size_t axis = 0; axis < D; ++axis) {
    const std::int64_t offset = box.at(axis) - part.ownedFirst().at(axis);
    if (offset < 0 || offset >= part.ownedCount().at(axis)) {
      return false;
    }
  }
  return true;
}

// Gaps in boxes between a box and a block along each axis, as a Chebyshev or a Manhattan
// distance: 1 for a box next to the block.
template <std::size_t D>
std::int64_t distance(const RankPart<D>& part, const std::array<std::int64_t, D>& box,
                      Stencil stencil) {
  std::int64_t largest = 0;
  std::int64_t sum = 0;
  for (std::size_t axis = 0; axis < D; ++axis) {
    const std::int64_t first = part.ownedFirst().at(axis);
    const std::int64_t last = first + part.ownedCount().at(axis) - 1;
    // At most one of the two differences is positive, and inside the block neither is, which
    // leaves 0. For a block over 2 to 4, box 6 gives max(0, -4, 2) = 2 and box 1 gives max(0, 1,
    // -3) = 1.
    const auto gap = std::max<std::int64_t>({0, first - box.at(axis), box.at(axis) - last});
    largest = std::max(largest, gap);
    sum += gap;
  }
  // Gaps of 1 and 1 make a diagonal box 1 away under the box stencil but 2 away under the star, so
  // one layer takes in the corner only with the box stencil.
  return stencil == Stencil::Box ? largest : sum;
}

// The least cut over every factoring of size into blocks that fit the axes, by trying them all.
template <std::size_t D>
std::int64_t leastCutByTrial(const std::array<std::int64_t, D>& cells, std::int64_t size) {
  // The cut is the number of grid box faces between blocks. For 9 x 4 boxes on 6 ranks, 2 x 3
  // blocks cut 1 * 4 + 2 * 9 = 22, 3 x 2 cut 2 * 4 + 1 * 9 = 17, 6 x 1 cut 5 * 4 = 20, and 1 x 6
  // does not fit, so the answer is 17. If no factoring fits, this starting maximum is returned.
  std::int64_t best = std::numeric_limits<std::int64_t>::max();
  const auto tryBlocks = [&](const std::array<std::int64_t, D>& blocks) {
    std::int64_t total = 0;
    for (std::size_t axis = 0; axis < D; ++axis) {
      // More blocks than boxes along an axis would leave a rank with nothing. The return leaves
      // only the lambda, so the next factoring is still tried.
      if (blocks.at(axis) > cells.at(axis)) {
        return;
      }
      // The product of the other axes' box counts is the number of faces on one cutting plane
      // across this axis.
      std::int64_t others = 1;
      for (std::size_t other = 0; other < D; ++other) {
        others *= other == axis ? 1 : cells.at(other);
      }
      total += (blocks.at(axis) - 1) * others;
    }
    best = std::min(best, total);
  };
  for (std::int64_t x = 1; x <= size; ++x) {
    if (size % x != 0) {
      continue;
    }
    if constexpr (D == 2) {
      tryBlocks({x, size / x});
    } else {
      // Ordered factorings are tried, (1, 2, 3) as well as (2, 1, 3), because axes of different
      // lengths give them different cuts.
      for (std::int64_t y = 1; y <= size / x; ++y) {
        if ((size / x) % y == 0) {
          tryBlocks({x, y, size / x / y});
        }
      }
    }
  }
  return best;
}

// Holds every rank's part at once, since owners, ghosts and neighbours can only be judged by
// setting one part against another. The tables are indexed by the mesh's numbers from 1, which
// leaves slot 0 unused. The size has to be one that RankPart accepts for this mesh. A failed
// ASSERT returns from this function alone, so the caller has to look for it.
template <std::size_t D>
void checkParts(const StructuredMesh<D>& mesh, int size, int layers, Stencil stencil) {
  const Serial<D> serial(mesh);
  std::vector<RankPart<D>> parts;
  parts.reserve(static_cast<std::size_t>(size));
  for (int rank = 0; rank < size; ++rank) {
    parts.emplace_back(mesh, rank, size, layers, stencil);
  }
  const auto elements = static_cast<std::size_t>(mesh.elementCount());
  const auto nodeCount = static_cast<std::size_t>(mesh.nodeCount());

  // Owned cells: every cell once, blocks of near-equal widths, the least cut.
  std::vector<int> cellOwner(elements + 1, -1);
  // Starts at size, one more than the highest rank, so that the first rank found always lowers it.
  std::vector<int> nodeOwner(nodeCount + 1, size);
  for (const RankPart<D>& part : parts) {
    for (GlobalNumber element = 1; element <= mesh.elementCount(); ++element) {
      if (ownedBy(part, serial.boxOf(element))) {
        EXPECT_EQ(cellOwner[static_cast<std::size_t>(element)], -1) << "cell " << element;
        cellOwner[static_cast<std::size_t>(element)] = part.rank();
        for (const GlobalNumber node : serial.nodesOf(element)) {
          // A node on the border between blocks belongs to the lowest rank with an owned cell
          // touching it: one shared by ranks 1 and 3 ends as 1, in whichever order the two are
          // visited.
          auto& owner = nodeOwner[static_cast<std::size_t>(node)];
          owner = std::min(owner, part.rank());
        }
      }
    }
  }
  EXPECT_EQ(std::count(cellOwner.begin() + 1, cellOwner.end(), -1), 0);
  std::array<std::int64_t, D> blocks = parts.front().ranksAlong();
  std::int64_t cut = 0;
  for (std::size_t axis = 0; axis < D; ++axis) {
    std::int64_t narrowest = std::numeric_limits<std::int64_t>::max();
    std::int64_t widest = 0;
    for (const RankPart<D>& part : parts) {
      narrowest = std::min(narrowest, part.ownedCount().at(axis));
      widest = std::max(widest, part.ownedCount().at(axis));
    }
    // 9 boxes over 2 blocks may be split 5 and 4, but not 6 and 3.
    EXPECT_LE(widest - narrowest, 1) << "along axis " << axis;
    std::int64_t others = 1;
    for (std::size_t other = 0; other < D; ++other) {
      others *= other == axis ? 1 : serial.cells.at(other);
    }
    cut += (blocks.at(axis) - 1) * others;
  }
  // Lengths are compared rather than block counts, because factorings can tie: 4 x 4 x 7 boxes on
  // 4 ranks are cut by 28 + 16 = 44 faces both as 2 x 1 x 2 and as 1 x 2 x 2.
  EXPECT_EQ(cut, leastCutByTrial<D>(serial.cells, size));

  // The nodes owned by the ranks already visited. It equals the current part's firstRankNode()
  // only because parts is in rank order and the sum is raised after that check.
  std::int64_t ownedNodes = 0;
  std::vector<std::int64_t> rankNumber(nodeCount + 1, -1);
  for (const RankPart<D>& part : parts) {
    SCOPED_TRACE(testing::Message() << "rank " << part.rank());
    const int rank = part.rank();
    // Local cells: exactly those within the layers, owned first, each run in increasing number.
    std::vector<GlobalNumber> expected;
    for (GlobalNumber element = 1; element <= mesh.elementCount(); ++element) {
      // Owned boxes are at distance 0, so they are always expected, and with 0 layers nothing else
      // is.
      if (distance(part, serial.boxOf(element), stencil) <= layers) {
        expected.push_back(element);
      }
    }
    const auto cells = part.cellNumbers();
    const auto ownedEnd = cells.begin() + part.ownedCellCount();
    EXPECT_TRUE(std::is_sorted(cells.begin(), ownedEnd));
    EXPECT_TRUE(std::is_sorted(ownedEnd, cells.end()));
    std::vector<GlobalNumber> local(cells.begin(), cells.end());
    // The part lists owned cells before ghosts, while expected is in plain increasing order, so a
    // copy is sorted. Comparing vectors, not sets, also catches a cell listed twice.
    std::ranges::sort(local);
    EXPECT_EQ(local, expected);
    ASSERT_EQ(part.cellOwners().size(), cells.size());
    for (std::size_t cell = 0; cell < cells.size(); ++cell) {
      EXPECT_EQ(part.cellOwners()[cell], cellOwner[static_cast<std::size_t>(cells[cell])])
          << "cell " << cells[cell];
      // Checked in both directions: a ghost that names this rank as its owner fails, and so does
      // an owned cell that names another.
      EXPECT_EQ(part.cellOwners()[cell] == rank,
                cell < static_cast<std::size_t>(part.ownedCellCount()));
    }

    // Local nodes: those of the local cells, each cell's nodes the mesh's own.
    std::set<GlobalNumber> expectedNodes;
    for (const GlobalNumber element : expected) {
      for (const GlobalNumber node : serial.nodesOf(element)) {
        expectedNodes.insert(node);
      }
    }
    const auto numbers = part.nodeNumbers();
    EXPECT_EQ(std::set<GlobalNumber>(numbers.begin(), numbers.end()), expectedNodes);
    // The set comparison above hides repeats, so the count is compared as well.
    EXPECT_EQ(numbers.size(), expectedNodes.size()) << "a node twice";
    ASSERT_EQ(part.cellNodes().size(), cells.size() * serial.perCell);
    for (std::size_t cell = 0; cell < cells.size(); ++cell) {
      const auto nodes = serial.nodesOf(cells[cell]);
      for (std::size_t k = 0; k < serial.perCell; ++k) {
        const std::int64_t at = part.cellNodes()[(cell * serial.perCell) + k];
        // Fatal, because at is used as an index into numbers on the next line.
        ASSERT_TRUE(at >= 0 && at < part.nodeCount()) << "cell " << cells[cell] << " node " << k;
        // Compared corner by corner, so the right nodes in another order within the cell would
        // fail too.
        EXPECT_EQ(numbers[static_cast<std::size_t>(at)], nodes[k])
            << "cell " << cells[cell] << " node " << k;
      }
    }
    const auto ownedNodesEnd = numbers.begin() + part.ownedNodeCount();
    EXPECT_TRUE(std::is_sorted(numbers.begin(), ownedNodesEnd));
    EXPECT_TRUE(std::is_sorted(ownedNodesEnd, numbers.end()));
    ASSERT_EQ(part.nodeOwners().size(), numbers.size());
    ASSERT_EQ(part.nodePositions().size(), numbers.size());
    ASSERT_EQ(part.rankNodeNumbers().size(), numbers.size());
    for (std::size_t node = 0; node < numbers.size(); ++node) {
      const auto global = static_cast<std::size_t>(numbers[node]);
      EXPECT_EQ(part.nodeOwners()[node], nodeOwner[global]) << "node " << global;
      EXPECT_EQ(node < static_cast<std::size_t>(part.ownedNodeCount()), nodeOwner[global] == rank);
      const Point3 at = part.nodePositions()[node];
      const Point3 serialAt = serial.positions[global - 1];
      // Exact equality with no tolerance: a part has to arrive at the very same doubles as the
      // whole mesh, not at values that differ in rounding.
      EXPECT_TRUE(at.x == serialAt.x && at.y == serialAt.y && at.z == serialAt.z)
          << "node " << global;
      EXPECT_EQ(part.localNode(numbers[node]), static_cast<std::int64_t>(node));
      // One rank-contiguous number a node, whichever rank holds it.
      auto& known = rankNumber[global];
      // The first rank seen holding the node, as owner or as ghost, sets its number, and every
      // later rank has to agree with it.
      if (known == -1) {
        known = part.rankNodeNumbers()[node];
      }
      EXPECT_EQ(part.rankNodeNumbers()[node], known) << "node " << global;
    }
    for (std::size_t node = 0; node < static_cast<std::size_t>(part.ownedNodeCount()); ++node) {
      EXPECT_EQ(part.rankNodeNumbers()[node],
                part.firstRankNode() + static_cast<std::int64_t>(node));
    }
    EXPECT_EQ(part.firstRankNode(), ownedNodes);
    ownedNodes += part.ownedNodeCount();
    std::int64_t notLocal = 0;
    // Runs one step past each end, so that 0 and nodeCount() + 1 are also asked for and have to
    // give -1. On a mesh of 20 nodes with 12 of them local, 22 questions have to give -1 ten
    // times.
    for (GlobalNumber node = 0; node <= mesh.nodeCount() + 1; ++node) {
      notLocal += part.localNode(node) == -1 ? 1 : 0;
    }
    EXPECT_EQ(notLocal, mesh.nodeCount() + 2 - part.nodeCount());

    // Sides: the owned cells' faces, in the mesh's order on the side.
    for (const Side side : sidesOf(static_cast<int>(D))) {
      std::vector<SideFace> all(static_cast<std::size_t>(mesh.sideFaceCount(side)));
      mesh.sideFaces(side, 0, all);
      std::vector<SideFace> own;
      // copy_if keeps the mesh's order, so the comparison below checks the order of the faces as
      // well as which ones are there. Faces of ghost cells are left out.
      std::ranges::copy_if(all, std::back_inserter(own), [&](const SideFace& face) {
        return cellOwner[static_cast<std::size_t>(face.element)] == rank;
      });
      EXPECT_EQ(part.sideFaces(side), own) << sideName(side);
    }
  }
  // Every node owned once, numbered 0 .. nodes - 1 once.
  EXPECT_EQ(ownedNodes, mesh.nodeCount());
  // Skips the unused slot 0. Once sorted, the numbers have to equal their own indices, which rules
  // out gaps, repeats and any -1 left from a node no part holds.
  std::vector<std::int64_t> numbered(rankNumber.begin() + 1, rankNumber.end());
  std::ranges::sort(numbered);
  for (std::size_t node = 0; node < numbered.size(); ++node) {
    ASSERT_EQ(numbered[node], static_cast<std::int64_t>(node));
  }

  // Neighbours: sharing a node of owned cells, or a ghost either way; so symmetric.
  for (const RankPart<D>& part : parts) {
    // The set iterates in increasing order without repeats, so the vector comparison below
    // requires neighbours() to be sorted and free of repeats too.
    std::set<int> expected;
    std::set<GlobalNumber> ownNodes;
    for (std::int64_t cell = 0; cell < part.ownedCellCount(); ++cell) {
      for (const GlobalNumber node :
           serial.nodesOf(part.cellNumbers()[static_cast<std::size_t>(cell)])) {
        ownNodes.insert(node);
      }
    }
    for (const RankPart<D>& other : parts) {
      if (other.rank() == part.rank()) {
        continue;
      }
      // Neither kind of contact covers the other. With no layers, touching blocks share nodes but
      // have no ghosts. With 2 layers, blocks one box wide at places 0 and 2 along an axis share
      // no node, yet each holds the other's cells as ghosts.
      bool near = false;
      for (std::size_t cell = 0; cell < other.cellNumbers().size(); ++cell) {
        const GlobalNumber element = other.cellNumbers()[cell];
        const bool ownedByOther = cell < static_cast<std::size_t>(other.ownedCellCount());
        near =
            near || (!ownedByOther && cellOwner[static_cast<std::size_t>(element)] == part.rank());
        if (ownedByOther) {
          for (const GlobalNumber node : serial.nodesOf(element)) {
            near = near || ownNodes.contains(node);
          }
        }
      }
      // The loop above finds this rank's cells among the other's ghosts; this looks the opposite
      // way, for the other's cells among this part's.
      near = near || std::ranges::any_of(part.cellOwners(),
                                         [&](int owner) { return owner == other.rank(); });
      if (near) {
        expected.insert(other.rank());
      }
    }
    const auto neighbours = part.neighbours();
    EXPECT_EQ(std::vector<int>(neighbours.begin(), neighbours.end()),
              std::vector<int>(expected.begin(), expected.end()))
        << "rank " << part.rank();
    for (const int other : neighbours) {
      const auto back = parts.at(static_cast<std::size_t>(other)).neighbours();
      EXPECT_NE(std::ranges::find(back, part.rank()), back.end())
          << part.rank() << " and " << other;
    }
  }
}

// Runs checkParts for 7 sizes, 3 layer counts and 2 stencils, 42 cuts a case, on one mesh built
// once.
template <std::size_t D>
void checkEveryCut(const PartCase& partCase) {
  const StructuredMesh<D> mesh = meshOf<D>(partCase);
  for (int size = 1; size <= 7; ++size) {
    for (int layers = 0; layers <= 2; ++layers) {
      for (const Stencil stencil : {Stencil::Box, Stencil::Star}) {
        SCOPED_TRACE(testing::Message() << size << " ranks, " << layers << " layers, "
                                        << (stencil == Stencil::Box ? "box" : "star"));
        checkParts<D>(mesh, size, layers, stencil);
        // A failed ASSERT ends only checkParts. Without this test the remaining cuts would still
        // run and bury the first failure under their own.
        if (testing::Test::HasFatalFailure()) {
          return;
        }
      }
    }
  }
}

// Piece `rank` of a set of `size` pieces with `layers` ghost layers holds the rank's local cells
// and nodes, its owned cells unmarked and the others marked as ghosts.
template <std::size_t D>
void checkSetPieces(const PartCase& partCase) {
  const StructuredMesh<D> mesh = meshOf<D>(partCase);
  std::array<std::int64_t, D> cells{};
  for (std::size_t axis = 0; axis < D; ++axis) {
    cells.at(axis) = mesh.cells(axis);
  }
  for (int size = 1; size <= 7; ++size) {
    // Depends on the cells and the number of pieces only, so one partition serves every layer
    // count and rank of this size.
    const io::StructuredPartition<D> partition(cells, size);
    for (int layers = 0; layers <= 2; ++layers) {
      for (int rank = 0; rank < size; ++rank) {
        SCOPED_TRACE(testing::Message()
                     << "rank " << rank << " of " << size << ", " << layers << " layers");
        const RankPart<D> part(mesh, rank, size, layers, Stencil::Box);
        const io::StructuredPiece<D> piece = io::setPiece(mesh, partition, rank, layers);
        std::vector<GlobalNumber> elements(static_cast<std::size_t>(piece.elementCount()));
        piece.globalElementNumbers(1, elements);
        // 2 is neither mark, so an entry that ghostElements leaves unwritten is caught by the
        // ASSERT_LE below instead of passing for an owned cell or a ghost.
        std::vector<std::uint8_t> ghosts(elements.size(), 2);
        piece.ghostElements(1, ghosts);
        const auto owned = static_cast<std::ptrdiff_t>(part.ownedCellCount());
        const std::set<GlobalNumber> ownedCells(part.cellNumbers().begin(),
                                                part.cellNumbers().begin() + owned);
        const std::set<GlobalNumber> ghostCells(part.cellNumbers().begin() + owned,
                                                part.cellNumbers().end());
        std::set<GlobalNumber> pieceOwned;
        std::set<GlobalNumber> pieceGhosts;
        for (std::size_t cell = 0; cell < elements.size(); ++cell) {
          ASSERT_LE(ghosts[cell], 1) << "cell " << cell;
          (ghosts[cell] == 0 ? pieceOwned : pieceGhosts).insert(elements[cell]);
        }
        EXPECT_EQ(pieceOwned, ownedCells);
        EXPECT_EQ(pieceGhosts, ghostCells);
        // The sets above would hide an element listed twice; the plain counts do not.
        EXPECT_EQ(elements.size(), part.cellNumbers().size());
        std::vector<GlobalNumber> nodes(static_cast<std::size_t>(piece.nodeCount()));
        piece.globalNodeNumbers(1, nodes);
        EXPECT_EQ(std::set<GlobalNumber>(nodes.begin(), nodes.end()),
                  std::set<GlobalNumber>(part.nodeNumbers().begin(), part.nodeNumbers().end()));
        EXPECT_EQ(nodes.size(), part.nodeNumbers().size());
        // Follows the layers asked for, not the ghosts found: one rank with 1 layer owns the whole
        // mesh and has no ghost cells, and true is still expected.
        EXPECT_EQ(piece.hasGhostElements(), layers > 0);
      }
    }
  }
}

// The dimension is a template argument, fixed at compile time, while the case is a run-time
// parameter, so plane and box cases need a fixture each.
class PlaneParts : public testing::TestWithParam<PartCase> {};
class BoxParts : public testing::TestWithParam<PartCase> {};

TEST_P(PlaneParts, AreTheSerialMeshCutWithGhostsNumbersAndOwners) { checkEveryCut<2>(GetParam()); }
TEST_P(BoxParts, AreTheSerialMeshCutWithGhostsNumbersAndOwners) { checkEveryCut<3>(GetParam()); }
TEST_P(PlaneParts, AreThePiecesOfASetWithAsManyGhostLayers) { checkSetPieces<2>(GetParam()); }
TEST_P(BoxParts, AreThePiecesOfASetWithAsManyGhostLayers) { checkSetPieces<3>(GetParam()); }

// Each with an axis of at least 7 boxes, so that every size up to 7 fits.
INSTANTIATE_TEST_SUITE_P(
    RankPart, PlaneParts,
    testing::Values(PartCase{"quad_rows_9x4", CellType::Quad, AxisOrder::Rows, {9, 4, 1}},
                    PartCase{"quad_columns_5x8", CellType::Quad, AxisOrder::Columns, {5, 8, 1}},
                    PartCase{
                        "triangle_columns_7x5", CellType::Triangle, AxisOrder::Columns, {7, 5, 1}},
                    PartCase{"quad9_rows_3x7", CellType::Quad9, AxisOrder::Rows, {3, 7, 1}}),
    [](const testing::TestParamInfo<PartCase>& tested) { return tested.param.name; });

// 7 is prime, so 7 ranks fit only as 7 blocks along a single axis; a case without an axis that
// long would make RankPart throw. The names become part of the test names, so they have to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    RankPart, BoxParts,
    testing::Values(
        PartCase{"hexahedron_xyz_7x3x4", CellType::Hexahedron, AxisOrder::Xyz, {7, 3, 4}},
        PartCase{"hexahedron_zxy_4x4x7", CellType::Hexahedron, AxisOrder::Zxy, {4, 4, 7}},
        PartCase{"tetra_zyx_3x7x2", CellType::Tetra, AxisOrder::Zyx, {3, 7, 2}},
        PartCase{"hexahedron27_yzx_2x3x7", CellType::Hexahedron27, AxisOrder::Yzx, {2, 3, 7}}),
    [](const testing::TestParamInfo<PartCase>& tested) { return tested.param.name; });

// Each refusal has to be a std::invalid_argument whose message contains the offending value. An
// exception of another type is not caught in the lambda and fails the test through GoogleTest.
TEST(RankPartRefusals, NameTheValue) {
  const StructuredGrid grid(AxisOrder::Rows, AxisLines::uniform(3, 0.0, 1.0),
                            AxisLines::uniform(3, 0.0, 1.0));
  const auto refused = [&](int rank, int size, int layers, const char* named) {
    try {
      static_cast<void>(RankPart<2>(grid, rank, size, layers));
      // Reached only when the constructor returns; the failure is not fatal, so the remaining
      // refusals are still tried.
      ADD_FAILURE() << "accepted rank " << rank << " of " << size << ", " << layers << " layers";
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find(named), std::string::npos) << error.what();
    }
  };
  refused(0, 0, 0, "size 0");
  refused(-1, 2, 0, "rank -1");
  refused(2, 2, 0, "rank 2");
  refused(0, 2, -1, "layers -1");
  refused(0, 7, 0, "7");    // no factoring of 7 fits 3 x 3
  refused(0, 10, 0, "10");  // more ranks than boxes
  EXPECT_THROW(static_cast<void>(RankPart<2>(grid, 0, 1).sideFaces(Side::Back)),
               std::invalid_argument);
}

// A part costs its own cells and nodes, not the mesh's: a rank of 10^4 on a mesh of 10^10
// cells builds its block alone.
TEST(RankPartSize, IsTheRanksBlockOfAHugeMesh) {
  // 2000 * 2000 * 2500 is 10^10 cells, more than 32 bits can count and far too many for Serial, so
  // this test checks counts and end numbers only.
  const StructuredBox box(AxisOrder::Xyz, AxisLines::uniform(2000, 0.0, 1.0),
                          AxisLines::uniform(2000, 0.0, 1.0), AxisLines::uniform(2500, 0.0, 1.0));
  const RankPart<3> part(box, 9999, 10000, 1);
  EXPECT_EQ(part.ranksAlong()[0] * part.ranksAlong()[1] * part.ranksAlong()[2], 10000);
  std::int64_t cells = 1;
  std::int64_t local = 1;
  for (std::size_t axis = 0; axis < 3; ++axis) {
    // These products count grid boxes, so they match the cell counts only for a cell type with one
    // cell a box. The product of localCount is a full block, corners included, as the box stencil
    // gives; the star would leave corner boxes out, so the test leans on the constructor's default
    // stencil.
    cells *= part.ownedCount().at(axis);
    local *= part.localCount().at(axis);
  }
  EXPECT_EQ(part.ownedCellCount(), cells);
  EXPECT_EQ(part.cellCount(), local);
  // The last rank's last owned node is the mesh's last.
  EXPECT_EQ(part.nodeNumbers()[static_cast<std::size_t>(part.ownedNodeCount()) - 1],
            box.nodeCount());
  // No rank follows this one, so its run of rank-contiguous numbers has to end exactly at the
  // mesh's node count.
  EXPECT_EQ(part.firstRankNode() + part.ownedNodeCount(), box.nodeCount());
}

}  // namespace
}  // namespace rectmesh::mpi
