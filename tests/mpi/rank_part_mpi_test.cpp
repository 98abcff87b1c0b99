// rankPart and checkRankParts under mpirun: each rank's part is the pure one for its rank, and
// what the ranks hold together, exchanged with MPI, fits: every cell and node owned once, every
// ghost and every node's owner owning it, one rank-contiguous number a node, neighbours mutual.

#include <rectmesh/mpi/rank_part.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <vector>

#include <rectmesh/elements/cell_type.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

namespace rectmesh::mpi {
namespace {

int worldRank() {
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  return rank;
}

int worldSize() {
  int size = 0;
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  return size;
}

// Every rank's values, rank 0's first, and where each rank's begin.
struct Gathered {
  std::vector<std::int64_t> values;
  std::vector<int> starts;
};

Gathered gatherAll(const std::vector<std::int64_t>& own) {
  const int size = worldSize();
  std::vector<int> counts(static_cast<std::size_t>(size));
  const int count = static_cast<int>(own.size());
  MPI_Allgather(&count, 1, MPI_INT, counts.data(), 1, MPI_INT, MPI_COMM_WORLD);
  Gathered all;
  all.starts.resize(counts.size() + 1);
  std::partial_sum(counts.begin(), counts.end(), all.starts.begin() + 1);
  all.values.resize(static_cast<std::size_t>(all.starts.back()));
  MPI_Allgatherv(own.data(), count, MPI_INT64_T, all.values.data(), counts.data(),
                 all.starts.data(), MPI_INT64_T, MPI_COMM_WORLD);
  return all;
}

// Who holds each value (1-based, up to count), -1 for none, -2 for more than one rank.
std::vector<int> holders(const Gathered& all, std::int64_t count) {
  std::vector<int> holder(static_cast<std::size_t>(count) + 1, -1);
  for (std::size_t rank = 0; rank + 1 < all.starts.size(); ++rank) {
    for (auto at = static_cast<std::size_t>(all.starts[rank]);
         at < static_cast<std::size_t>(all.starts[rank + 1]); ++at) {
      int& slot = holder.at(static_cast<std::size_t>(all.values[at]));
      slot = slot == -1 ? static_cast<int>(rank) : -2;
    }
  }
  return holder;
}

template <std::size_t D>
void checkTogether(const StructuredMesh<D>& mesh, int layers, Stencil stencil) {
  const int rank = worldRank();
  const int size = worldSize();
  const RankPart<D> part = rankPart(MPI_COMM_WORLD, mesh, layers, stencil);
  const RankPart<D> pure(mesh, rank, size, layers, stencil);
  EXPECT_EQ(part.rank(), rank);
  EXPECT_EQ(part.size(), size);
  EXPECT_TRUE(std::ranges::equal(part.cellNumbers(), pure.cellNumbers()));
  EXPECT_TRUE(std::ranges::equal(part.nodeNumbers(), pure.nodeNumbers()));
  EXPECT_TRUE(std::ranges::equal(part.cellNodes(), pure.cellNodes()));
  EXPECT_TRUE(std::ranges::equal(part.nodeOwners(), pure.nodeOwners()));
  EXPECT_NO_THROW(checkRankParts(MPI_COMM_WORLD, part));

  // Cells: each owned by one rank, each ghost by the rank its part names.
  const auto owned = part.cellNumbers().first(static_cast<std::size_t>(part.ownedCellCount()));
  const std::vector<int> cellHolder =
      holders(gatherAll({owned.begin(), owned.end()}), mesh.elementCount());
  EXPECT_EQ(std::ranges::count_if(cellHolder.begin() + 1, cellHolder.end(),
                                  [](int holder) { return holder < 0; }),
            0);
  for (std::size_t cell = 0; cell < part.cellNumbers().size(); ++cell) {
    EXPECT_EQ(part.cellOwners()[cell],
              cellHolder.at(static_cast<std::size_t>(part.cellNumbers()[cell])))
        << "cell " << part.cellNumbers()[cell];
  }

  // Nodes: each owned by one rank, each local node's owner the one that owns it there, and its
  // rank-contiguous number its place among all the owned nodes in rank order.
  const auto ownedNodes = part.nodeNumbers().first(static_cast<std::size_t>(part.ownedNodeCount()));
  const Gathered allNodes = gatherAll({ownedNodes.begin(), ownedNodes.end()});
  const std::vector<int> nodeHolder = holders(allNodes, mesh.nodeCount());
  EXPECT_EQ(std::ranges::count_if(nodeHolder.begin() + 1, nodeHolder.end(),
                                  [](int holder) { return holder < 0; }),
            0);
  std::vector<std::int64_t> placeOf(static_cast<std::size_t>(mesh.nodeCount()) + 1, -1);
  for (std::size_t at = 0; at < allNodes.values.size(); ++at) {
    placeOf.at(static_cast<std::size_t>(allNodes.values[at])) = static_cast<std::int64_t>(at);
  }
  for (std::size_t node = 0; node < part.nodeNumbers().size(); ++node) {
    const auto global = static_cast<std::size_t>(part.nodeNumbers()[node]);
    EXPECT_EQ(part.nodeOwners()[node], nodeHolder.at(global)) << "node " << global;
    EXPECT_EQ(part.rankNodeNumbers()[node], placeOf.at(global)) << "node " << global;
  }

  // Neighbours: each rank tells every other whether it lists it.
  std::vector<int> lists(static_cast<std::size_t>(size), 0);
  for (const int other : part.neighbours()) {
    lists.at(static_cast<std::size_t>(other)) = 1;
  }
  std::vector<int> listed(lists.size(), 0);
  MPI_Alltoall(lists.data(), 1, MPI_INT, listed.data(), 1, MPI_INT, MPI_COMM_WORLD);
  EXPECT_EQ(listed, lists);
}

TEST(RankPartsTogether, MakeUpATriangleGridWithABoxStencil) {
  checkTogether<2>(StructuredGrid(AxisOrder::Columns, AxisLines::graded(7, 0.0, 1.0, 1.3),
                                  AxisLines::uniform(5, 0.0, 2.0)),
                   1, Stencil::Box);
  checkTogether<2>(
      StructuredGrid(AxisOrder::Columns,
                     {AxisLines::graded(7, 0.0, 1.0, 1.3), AxisLines::uniform(5, 0.0, 2.0)},
                     CellType::Triangle),
      2, Stencil::Star);
}

TEST(RankPartsTogether, MakeUpBoxesOfEveryCellType) {
  for (const CellType type : {CellType::Hexahedron, CellType::Tetra, CellType::Hexahedron27}) {
    SCOPED_TRACE(cellInfo(type).name);
    const StructuredBox box(AxisOrder::Yzx,
                            {AxisLines::uniform(5, 0.0, 1.0), AxisLines::graded(4, 0.0, 1.0, 0.8),
                             AxisLines::uniform(3, -1.0, 1.0)},
                            type);
    checkTogether<3>(box, 1, Stencil::Star);
    checkTogether<3>(box, 2, Stencil::Box);
  }
}

TEST(RankPartsTogether, AreRefusedOnEveryRankWhenTheyAreNotOneCut) {
  // Parts of a cut for one rank more than there are: the owned cells fall short of the mesh's.
  const StructuredGrid grid(AxisOrder::Rows, AxisLines::uniform(6, 0.0, 1.0),
                            AxisLines::uniform(4, 0.0, 1.0));
  const RankPart<2> part(grid, worldRank(), worldSize() + 1);
  EXPECT_THROW(checkRankParts(MPI_COMM_WORLD, part), std::runtime_error);
}

}  // namespace
}  // namespace rectmesh::mpi

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  testing::InitGoogleTest(&argc, argv);
  const int failed = RUN_ALL_TESTS();
  MPI_Finalize();
  return failed;
}
