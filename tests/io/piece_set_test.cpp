// A .pvtu set written by the library: each piece the bytes of its block (grown by its ghost
// layers) written alone, the .pvtu naming them, their sizes known beforehand, the same files
// written a piece at a time, a failing piece leaving the old set; and its progress, each piece's
// writer reporting its own work and the set one figure for the whole.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/file_set.hpp>
#include <rectmesh/io/files/piece_names.hpp>
#include <rectmesh/io/files/piece_set.hpp>
#include <rectmesh/io/formats/pvtu_text.hpp>
#include <rectmesh/io/formats/vtu_writer.hpp>
#include <rectmesh/io/sources/structured_partition.hpp>
#include <rectmesh/io/sources/structured_piece.hpp>
#include <rectmesh/io/write_file.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

#include "file_size_limit.hpp"
#include "scratch_folder.hpp"

namespace rectmesh::test {
namespace {

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A source's VTU as one file written alone.
template <typename Source>
std::string vtuOf(const Source& source, bool binary) {
  std::ostringstream out;
  io::StreamSink sink(out, "vtu");
  io::WriteOptions options;
  options.binary = binary;
  io::writeVtu(sink, source, options);
  return out.str();
}

// The set at path as written: each piece, then the .pvtu.
std::vector<std::string> setFiles(const std::string& path, std::int64_t pieces) {
  std::vector<std::string> files;
  for (const std::string& piece : io::piecePaths(path, pieces)) {
    files.push_back(contentOf(piece));
  }
  files.push_back(contentOf(path));
  return files;
}

// The set pieceOf(k) cuts, as each file would be written alone, and pieceSetSizes of it.
template <typename PieceOf>
void expectSet(const std::string& path, std::int64_t pieces, std::int64_t ghostLayers, bool binary,
               const std::vector<io::FileSize>& sizes, const PieceOf& pieceOf) {
  const std::vector<std::string> written = setFiles(path, pieces);
  ASSERT_EQ(sizes.size(), written.size());
  std::vector<std::string> sources;
  for (std::int64_t k = 0; k < pieces; ++k) {
    const auto at = static_cast<std::size_t>(k);
    EXPECT_EQ(written[at], vtuOf(pieceOf(k), binary)) << "piece " << k;
    sources.push_back(io::pieceSource(path, k));
  }
  EXPECT_EQ(written.back(), io::pvtuText(sources, ghostLayers));
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    EXPECT_TRUE(sizes[k].exact);
    EXPECT_EQ(sizes[k].bytes, written[k].size()) << "file " << k;
  }
}

struct SetCase {
  std::int64_t pieces;
  unsigned threads;
  bool binary;
  std::int64_t ghostLayers;
};

// One piece alone, fewer threads than pieces, more, in both encodings; ghost layers that reach
// the next block, that reach past it, and beyond the mesh.
const SetCase setCases[] = {{1, 1, false, 0}, {3, 1, true, 0},   {5, 2, false, 0},
                            {4, 16, true, 0}, {1, 2, true, 1},   {3, 1, false, 1},
                            {5, 2, true, 2},  {4, 16, false, 2}, {2, 3, true, 100}};

// Piece k of partition with ghostLayers around it, or its block alone.
template <std::size_t D>
io::StructuredPiece<D> pieceWithGhosts(const StructuredMesh<D>& mesh,
                                       const io::StructuredPartition<D>& partition, std::int64_t k,
                                       std::int64_t ghostLayers) {
  if (ghostLayers == 0) {
    return {mesh, partition.block(k)};
  }
  return {mesh, partition.ghostedBlock(k, ghostLayers), partition.block(k)};
}

TEST(PieceSet, IsItsBlocksWrittenAloneAndThePvtuNamingThem) {
  const StructuredGrid grid(AxisOrder::Columns, AxisLines::uniform(9, 0.0, 9.0),
                            AxisLines::graded(7, 0.0, 1.0, 1.2));
  const StructuredBox box(AxisOrder::Zxy, AxisLines::uniform(4, 0.0, 4.0),
                          AxisLines::uniform(5, 0.0, 1.0), AxisLines::uniform(3, -1.0, 1.0));
  for (const SetCase& c : setCases) {
    SCOPED_TRACE(std::to_string(c.pieces) + " pieces on " + std::to_string(c.threads) + " threads" +
                 (c.binary ? ", binary" : "") + ", " + std::to_string(c.ghostLayers) +
                 " ghost layers");
    const ScratchFolder scratch;
    io::WriteOptions options;
    options.binary = c.binary;
    options.threads = c.threads;
    const std::string gridSet = scratch / "grid.pvtu";
    const std::string boxSet = scratch / "box.pvtu";
    // The box's set written a piece at a time, last first, then its .pvtu, as one process a
    // piece would: the same files.
    const std::string byPiece = scratch / "by_piece.pvtu";
    {
      io::AtomicFileSet files;
      io::writePieceSet(gridSet, grid, c.pieces, options, files, {}, c.ghostLayers);
      io::writePieceSet(boxSet, box, c.pieces, options, files, {}, c.ghostLayers);
      for (std::int64_t k = c.pieces; k-- > 0;) {
        io::writeSetPiece(byPiece, box, c.pieces, k, c.ghostLayers, options, files);
      }
      io::writeSetPvtu(byPiece, c.pieces, c.ghostLayers, files);
      files.commit();
    }
    const io::StructuredPartition<2> grids({grid.columns(), grid.rows()}, c.pieces);
    expectSet(gridSet, c.pieces, c.ghostLayers, c.binary,
              io::pieceSetSizes(gridSet, grid, c.pieces, c.binary, c.ghostLayers),
              [&](std::int64_t k) { return pieceWithGhosts(grid, grids, k, c.ghostLayers); });
    const io::StructuredPartition<3> boxes({box.columns(), box.rows(), box.layers()}, c.pieces);
    const std::vector<io::FileSize> boxSizes =
        io::pieceSetSizes(boxSet, box, c.pieces, c.binary, c.ghostLayers);
    expectSet(boxSet, c.pieces, c.ghostLayers, c.binary, boxSizes,
              [&](std::int64_t k) { return pieceWithGhosts(box, boxes, k, c.ghostLayers); });
    std::vector<std::string> boxFiles = setFiles(boxSet, c.pieces);
    boxFiles.back() = io::pieceSetText(byPiece, c.pieces, c.ghostLayers);
    EXPECT_EQ(setFiles(byPiece, c.pieces), boxFiles);
    EXPECT_EQ(scratch.names().size(), 3 * static_cast<std::size_t>(c.pieces) + 3);
  }
}

// Ghost layers below 0 are refused before any file is begun; a piece outside the set is refused.
TEST(PieceSet, RefusesNegativeGhostLayersAndAPieceOutside) {
  const StructuredGrid grid(AxisOrder::Rows, AxisLines::uniform(4, 0.0, 1.0),
                            AxisLines::uniform(4, 0.0, 1.0));
  const ScratchFolder scratch;
  const std::string path = scratch / "set.pvtu";
  {
    io::AtomicFileSet files;
    EXPECT_THROW(io::writePieceSet(path, grid, 2, {}, files, {}, -1), std::invalid_argument);
    EXPECT_THROW(static_cast<void>(io::pieceSetSizes(path, grid, 2, false, -1)),
                 std::invalid_argument);
    EXPECT_THROW(io::writeSetPiece(path, grid, 2, 0, -1, {}, files), std::invalid_argument);
    EXPECT_THROW(io::writeSetPiece(path, grid, 2, 2, 1, {}, files), std::out_of_range);
    EXPECT_THROW(io::writeSetPvtu(path, 2, -1, files), std::invalid_argument);
    files.commit();
  }
  EXPECT_TRUE(scratch.names().empty());
}

// Every piece too large for the file size limit: the lowest-numbered is named, and the set
// destroyed uncommitted leaves the old one as it was.
TEST(PieceSet, AFailingPieceLeavesTheOldSet) {
  const ScratchFolder scratch;
  const std::string path = scratch / "set.pvtu";
  const StructuredGrid small(AxisOrder::Rows, AxisLines::uniform(3, 0.0, 1.0),
                             AxisLines::uniform(3, 0.0, 1.0));
  {
    io::AtomicFileSet files;
    io::writePieceSet(path, small, 3, {}, files);
    files.commit();
  }
  const std::vector<std::string> before = scratch.names();
  const std::vector<std::string> old = setFiles(path, 3);
  const StructuredGrid large(AxisOrder::Rows, AxisLines::uniform(60, 0.0, 1.0),
                             AxisLines::uniform(60, 0.0, 1.0));
  io::WriteOptions options;
  options.threads = 3;
  std::string message = "nothing thrown";
  std::string named;
  {
    io::AtomicFileSet files;
    try {
      // Only the write under the limit: what the test prints may go to a file.
      const FileSizeLimit limit(8192);
      io::writePieceSet(path, large, 3, options, files);
    } catch (const io::FileError& error) {
      message = error.what();
      named = error.path();
    }
  }
  const std::string first = io::piecePaths(path, 3).front();
  EXPECT_EQ(message, first + ": cannot write: File too large");
  EXPECT_EQ(named, first);
  EXPECT_EQ(scratch.names(), before);
  EXPECT_EQ(setFiles(path, 3), old);
}

TEST(PieceSetProgress, RisesWithinEachPieceToTheWholeSet) {
  ScratchFolder scratch;
  const StructuredGrid grid(AxisOrder::Rows, AxisLines::uniform(600, 0.0, 1.0),
                            AxisLines::uniform(600, 0.0, 1.0));
  const std::string path = scratch / "set.pvtu";
  io::AtomicFileSet files;

  std::vector<std::pair<std::uint64_t, std::uint64_t>> told;
  io::WriteOptions options;
  options.threads = 1;  // one piece at a time: the first piece's own progress comes first
  options.progress = [&told](std::uint64_t done, std::uint64_t total) {
    told.emplace_back(done, total);
  };
  io::writePieceSet(path, grid, 4, options, files);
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
