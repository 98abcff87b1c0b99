// The Abaqus and SVG writers on several threads: the same bytes as on one, to a stream and to a
// file larger than the sinks' writeback chunks, with side sets spread over several blocks.

#include <rectmesh/io/formats/abaqus_writer.hpp>
#include <rectmesh/io/formats/svg_writer.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/mesh/axis_lines.hpp>

#include "discarding_sink.hpp"
#include "grid_meshes.hpp"

namespace {

namespace io = rectmesh::io;
using rectmesh::AxisLines;
using rectmesh::AxisOrder;
using rectmesh::StructuredGrid;
using rectmesh::testing::SinkWriter;
using rectmesh::testing::textOf;

struct Case {
  const char* name;
  SinkWriter write;
  std::int64_t rows;
  std::int64_t columns;
  AxisOrder rule;
};

// 300 x 400: about 9 MB of either format, a few hundred blocks. 3 x 9000 (Abaqus): bottom and
// top sets of 9001 nodes, three blocks each, whose line breaks must meet.
const std::vector<Case>& cases() {
  static const std::vector<Case> all{
      {"inp_300x400_rows", io::writeAbaqus, 300, 400, AxisOrder::Rows},
      {"inp_3x9000_columns", io::writeAbaqus, 3, 9000, AxisOrder::Columns},
      {"svg_300x400_columns", io::writeSvg, 300, 400, AxisOrder::Columns},
      {"svg_40x4000_rows", io::writeSvg, 40, 4000, AxisOrder::Rows},
  };
  return all;
}

StructuredGrid gridOf(const Case& c) {
  return {c.rule, AxisLines::graded(c.columns, -1.25, 3.5, 1.001),
          AxisLines::uniform(c.rows, 0.3, 7.1)};
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class OnThreads : public ::testing::TestWithParam<std::tuple<std::size_t, unsigned>> {};

TEST_P(OnThreads, WriteTheBytesOfOneThread) {
  const Case& c = cases().at(std::get<0>(GetParam()));
  const unsigned threads = std::get<1>(GetParam());
  const StructuredGrid grid = gridOf(c);
  const io::StructuredSource<2> source(grid);
  const std::string one = textOf(c.write, source, 1);
  EXPECT_TRUE(textOf(c.write, source, threads) == one) << c.name << " on " << threads;

  // The stored mesh on the same threads, straight to a file.
  const rectmesh::testing::MaterializedGrid stored(grid);
  const io::MeshDataSource materialized(
      stored.data(),
      c.write == static_cast<SinkWriter>(io::writeAbaqus) ? io::Format::Inp : io::Format::Svg);
  const std::filesystem::path path =
      std::filesystem::path(::testing::TempDir()) /
      (std::string(c.name) + "-" + std::to_string(threads) + "-" + std::to_string(::getpid()));
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  {
    io::FileDescriptorSink sink(fd, "test", io::Durability::Fsync);
    io::WriteOptions options;
    options.threads = threads;
    c.write(sink, materialized, options, {});
  }
  ::close(fd);
  const std::string written = fileText(path);
  std::filesystem::remove(path);
  EXPECT_TRUE(written == one) << c.name << " to a file on " << threads;
}

INSTANTIATE_TEST_SUITE_P(OneToEight, OnThreads,
                         ::testing::Combine(::testing::Range<std::size_t>(0, 4),
                                            ::testing::Values(2U, 3U, 8U)),
                         [](const ::testing::TestParamInfo<OnThreads::ParamType>& param) {
                           return std::string(cases().at(std::get<0>(param.param)).name) + "_" +
                                  std::to_string(std::get<1>(param.param));
                         });

// The files above are larger than anything a sink holds back, so that blocks are written while
// others are still being formatted.
TEST(OnThreadsFiles, AreLargerThanTheWritebackChunks) {
  for (const std::size_t k : {std::size_t{0}, std::size_t{2}}) {
    const StructuredGrid grid = gridOf(cases().at(k));
    rectmesh::bench::DiscardingSink sink;
    io::WriteOptions options;
    options.threads = 8;
    cases().at(k).write(sink, io::StructuredSource<2>(grid), options, {});
    EXPECT_GT(sink.bytes(), 2 * io::FileDescriptorSink::WritebackChunk) << cases().at(k).name;
  }
}

}  // namespace
