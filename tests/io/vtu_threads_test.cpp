// The VTU and legacy VTK writers on several threads: the same bytes as on one, for files of many
// blocks, larger than every buffer of the pipeline.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/formats/legacy_vtk_writer.hpp>
#include <rectmesh/io/formats/vtu_writer.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

namespace {

using rectmesh::AxisLines;
using rectmesh::AxisOrder;
namespace io = rectmesh::io;

enum class Writer { Vtu, LegacyVtk };

std::string written(Writer writer, const io::MeshSource& source, bool binary, unsigned threads) {
  std::ostringstream out;
  io::StreamSink sink(out, "test");
  const io::WriteOptions options{.binary = binary, .progress = {}, .threads = threads};
  if (writer == Writer::Vtu) {
    io::writeVtu(sink, source, options);
  } else {
    io::writeLegacyVtk(sink, source, options);
  }
  return std::move(out).str();
}

class ThreadedVtk : public ::testing::TestWithParam<std::tuple<Writer, bool>> {};

TEST_P(ThreadedVtk, WritesTheBytesOfOneThread) {
  const auto& [writer, binary] = GetParam();
  // 300 × 400 graded, numbered by columns: about 120 thousand nodes, tens of blocks an array.
  const rectmesh::StructuredGrid grid(AxisOrder::Columns, AxisLines::graded(400, 0.0, 4.0, 1.01),
                                      AxisLines::uniform(300, -1.0, 2.0));
  const io::StructuredSource<2> source(grid);
  const std::string one = written(writer, source, binary, 1);
  // More than the text blocks (4096 lines) and binary blocks (16384 records) of every array.
  EXPECT_GT(one.size(), std::size_t{4} << 20U);
  for (const unsigned threads : {2U, 3U, 8U}) {
    EXPECT_TRUE(written(writer, source, binary, threads) == one) << threads << " threads";
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, ThreadedVtk,
                         ::testing::Combine(::testing::Values(Writer::Vtu, Writer::LegacyVtk),
                                            ::testing::Bool()));

}  // namespace
