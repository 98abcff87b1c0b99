// The progress of a .pvtu set written in process: the pieces' writers each report their own
// work, and the set tells one figure for the whole of it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

#include "atomic_output.hpp"
#include "grid_harness.hpp"
#include "grid_options.hpp"
#include "piece_names.hpp"
#include "piece_set.hpp"

namespace rectmesh::test {
namespace {

TEST(PieceSetProgress, RisesWithinEachPieceToTheWholeSet) {
  ScratchFolder scratch;
  const StructuredGrid grid(AxisOrder::Rows, AxisLines::uniform(600, 0.0, 1.0),
                            AxisLines::uniform(600, 0.0, 1.0));
  grid::OutputTarget output{scratch / "set.pvtu", io::Format::Vtu, 4};
  std::vector<std::string> paths = grid::piecePaths(output.path, output.pieces);
  paths.push_back(output.path);
  grid::AtomicOutputs files(paths);

  std::vector<std::pair<std::uint64_t, std::uint64_t>> told;
  io::WriteOptions options;
  options.threads = 1;  // one piece at a time: the first piece's own progress comes first
  options.progress = [&told](std::uint64_t done, std::uint64_t total) {
    told.emplace_back(done, total);
  };
  grid::writePieceSet(output, grid, files, options);
  files.commit();

  ASSERT_FALSE(told.empty());
  const std::uint64_t total = told.front().second;
  ASSERT_GT(total, 0U);
  bool withinTheFirstPiece = false;
  for (std::size_t k = 0; k < told.size(); ++k) {
    EXPECT_EQ(told[k].second, total) << "report " << k;
    EXPECT_LE(told[k].first, total) << "report " << k;
    if (k > 0) {
      EXPECT_GE(told[k].first, told[k - 1].first) << "report " << k;
    }
    // Before the first of four pieces is done, the set is less than a quarter done.
    withinTheFirstPiece = withinTheFirstPiece || (told[k].first > 0 && told[k].first * 4 < total);
  }
  EXPECT_TRUE(withinTheFirstPiece) << "the set's progress moved by whole pieces only";
  EXPECT_EQ(told.back().first, total);
}

}  // namespace
}  // namespace rectmesh::test
