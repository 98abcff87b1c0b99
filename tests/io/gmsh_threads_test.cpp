// The Gmsh writers on several threads: the same file, byte for byte, as one thread writes, from
// a grid described and from its mesh stored, for files of many blocks.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>

#include <rectmesh/io/formats/gmsh2_writer.hpp>
#include <rectmesh/io/formats/gmsh_writer.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

#include "stored_grid.hpp"

namespace {

namespace io = rectmesh::io;
using rectmesh::AxisLines;
using rectmesh::AxisOrder;
using rectmesh::StructuredGrid;

// Takes one thread's output from the described grid as the reference, then writes the same grid on
// 2, 3 and 8 threads, from that description and from a stored mesh, and compares whole strings.
// The test parameters choose the file version and the axis order, and one helper turns the version
// into a writer and its options.
enum class Version { Msh41, Msh41Binary, Msh22 };

std::string written(Version version, const io::MeshSource& source, unsigned threads) {
  return rectmesh::testing::bytesWritten([&](io::BlockSink& sink) {
    // Version 2.2 goes to a writer of its own, here with binary off; the two 4.1 cases share the
    // other writer and differ in the binary flag alone.
    if (version == Version::Msh22) {
      io::writeGmsh2(sink, source, {.binary = false, .progress = {}, .threads = threads});
    } else {
      io::writeGmsh(
          sink, source,
          {.binary = version == Version::Msh41Binary, .progress = {}, .threads = threads});
    }
  });
}

class GmshThreads : public ::testing::TestWithParam<std::tuple<Version, AxisOrder>> {};

TEST_P(GmshThreads, WriteWhatOneThreadWrites) {
  const auto& [version, rule] = GetParam();
  // 120000 elements: several megabytes, many blocks of every section.
  const StructuredGrid grid(rule, AxisLines::graded(400, -2.0, 3.0, 1.01),
                            AxisLines::uniform(300, 0.0, 1.0));
  const io::StructuredSource<2> described(grid);
  const rectmesh::testing::StoredGrid stored(grid);
  const io::MeshDataSource materialized(
      stored.data(), version == Version::Msh22 ? io::Format::Msh2 : io::Format::Msh);
  const std::string one = written(version, described, 1);
  // The floor is 4 MiB, 4194304 bytes. A small output could pass below without the threads ever
  // having had much to share.
  ASSERT_GT(one.size(), std::size_t{4} << 20);
  for (const unsigned threads : {2U, 3U, 8U}) {
    // Compared as a bool, since EXPECT_EQ would print megabytes of both strings on a mismatch.
    EXPECT_TRUE(written(version, described, threads) == one) << threads << " threads, grid";
    EXPECT_TRUE(written(version, materialized, threads) == one) << threads << " threads, stored";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, GmshThreads,
    ::testing::Combine(::testing::Values(Version::Msh41, Version::Msh41Binary, Version::Msh22),
                       ::testing::Values(AxisOrder::Rows, AxisOrder::Columns)));

}  // namespace
