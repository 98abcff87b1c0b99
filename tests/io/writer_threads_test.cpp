// The writers on several threads: the same bytes as on one, for files of many blocks of every
// section, larger than every buffer of the pipeline: VTU and legacy VTK of a grid, every writer of
// boxes in two axis orders; the picture of a box likewise.

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_format.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

namespace {

using rectmesh::AxisLines;
using rectmesh::AxisOrder;
namespace io = rectmesh::io;

struct Encoded {
  io::Format format;
  bool binary;
};

void PrintTo(const Encoded& encoded, std::ostream* out) {
  *out << io::formatName(encoded.format) << (encoded.binary ? "-binary" : "");
}

std::string written(const Encoded& encoded, const io::MeshSource& source, unsigned threads) {
  std::ostringstream out;
  io::StreamSink sink(out, "test");
  io::writeMesh(sink, encoded.format, source,
                {.binary = encoded.binary, .progress = {}, .threads = threads});
  return std::move(out).str();
}

// An encoding of a grid or of a box in the axis order.
struct Case {
  Encoded encoded;
  AxisOrder order;
};

void PrintTo(const Case& c, std::ostream* out) {
  PrintTo(c.encoded, out);
  *out << " " << rectmesh::axisOrderName(c.order);
}

class WriterThreads : public ::testing::TestWithParam<Case> {};

TEST_P(WriterThreads, WriteWhatOneThreadWrites) {
  // Plain variables: clang 14's lambdas do not capture structured bindings.
  const Encoded encoded = GetParam().encoded;
  const AxisOrder order = GetParam().order;
  const auto writes = [&](const io::MeshSource& source, std::size_t atLeast) {
    const std::string one = written(encoded, source, 1);
    // More than the text blocks (4096 lines) and binary blocks (16384 records) of every array.
    ASSERT_GT(one.size(), atLeast);
    for (const unsigned threads : {2U, 3U, 8U}) {
      EXPECT_TRUE(written(encoded, source, threads) == one) << threads << " threads";
    }
  };
  if (rectmesh::dimensionOf(order) == 2) {
    // 300 × 400 graded: about 120 thousand nodes, tens of blocks an array.
    const rectmesh::StructuredGrid grid(order, AxisLines::graded(400, 0.0, 4.0, 1.01),
                                        AxisLines::uniform(300, -1.0, 2.0));
    writes(io::StructuredSource<2>(grid), std::size_t{4} << 20U);
  } else {
    // 30 × 40 × 50 graded: 60000 hexahedra, 65231 nodes, faces of up to 2000 quadrilaterals.
    const rectmesh::StructuredBox box(order, AxisLines::graded(50, -2.0, 3.0, 1.01),
                                      AxisLines::uniform(40, 0.0, 1.0),
                                      AxisLines::graded(30, 0.5, 0.75, 0.98));
    writes(io::StructuredSource<3>(box), std::size_t{2} << 20U);
  }
}

// 60 × 70 × 80: faces of 4200 to 5600 cells, each more than a block; 30 × 32 × 34: faces of
// 960 to 1088 cells, more than a block, each cell with its element's number on the grown canvas.
TEST(BoxPictureThreads, DrawWhatOneThreadDraws) {
  const rectmesh::StructuredBox fine(AxisOrder::Yzx, AxisLines::graded(80, 0.0, 8.0, 1.02),
                                     AxisLines::uniform(70, 0.0, 7.0),
                                     AxisLines::graded(60, 0.0, 9.0, 0.97));
  const rectmesh::StructuredBox numbered(AxisOrder::Yzx, AxisLines::graded(34, 0.0, 34.0, 1.02),
                                         AxisLines::uniform(32, 0.0, 32.0),
                                         AxisLines::graded(30, 0.0, 30.0, 0.97));
  const Encoded svg{io::Format::Svg, false};
  {
    const io::StructuredSource<3> source(fine);
    const std::string one = written(svg, source, 1);
    ASSERT_GT(one.size(), std::size_t{1} << 20U);
    for (const unsigned threads : {2U, 3U, 8U}) {
      EXPECT_TRUE(written(svg, source, threads) == one) << threads << " threads";
    }
  }
  const io::StructuredSource<3> source(numbered);
  const std::string one = written(svg, source, 1);
  ASSERT_NE(one.find("element-numbers"), std::string::npos);
  for (const unsigned threads : {2U, 3U, 8U}) {
    EXPECT_TRUE(written(svg, source, threads) == one) << threads << " threads";
  }
}

// The grid's VTU and legacy VTK numbered by columns; every format of the box in two orders.
std::vector<Case> cases() {
  std::vector<Case> all;
  for (const Encoded encoded : {Encoded{io::Format::Vtu, false}, Encoded{io::Format::Vtu, true},
                                Encoded{io::Format::Vtk, false}, Encoded{io::Format::Vtk, true}}) {
    all.push_back({encoded, AxisOrder::Columns});
  }
  for (const Encoded encoded :
       {Encoded{io::Format::Vtu, false}, Encoded{io::Format::Vtu, true},
        Encoded{io::Format::Vtk, false}, Encoded{io::Format::Vtk, true},
        Encoded{io::Format::Msh, false}, Encoded{io::Format::Msh, true},
        Encoded{io::Format::Msh2, false}, Encoded{io::Format::Inp, false}}) {
    for (const AxisOrder order : {AxisOrder::Xyz, AxisOrder::Zxy}) {
      all.push_back({encoded, order});
    }
  }
  return all;
}

INSTANTIATE_TEST_SUITE_P(Formats, WriterThreads, ::testing::ValuesIn(cases()));

}  // namespace
