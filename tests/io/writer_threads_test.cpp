// The writers on several threads: the same bytes as on one, for files of many blocks of every
// section, larger than every buffer of the pipeline: VTU and legacy VTK of a grid, every writer of
// boxes in two axis orders; the picture of a box likewise. And the same files cut into parts, as
// several processes write one file together: the parts one after another are the file.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <stdexcept>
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

std::string written(const Encoded& encoded, const io::MeshSource& source, unsigned threads,
                    io::FilePart part = {}) {
  std::ostringstream out;
  io::StreamSink sink(out, "test");
  io::writeMesh(sink, encoded.format, source,
                {.binary = encoded.binary, .progress = {}, .threads = threads}, part);
  return std::move(out).str();
}

// The parts of count, written on threads, one after another.
std::string joinedParts(const Encoded& encoded, const io::MeshSource& source, unsigned threads,
                        std::uint64_t count) {
  std::string joined;
  for (std::uint64_t index = 0; index < count; ++index) {
    joined += written(encoded, source, threads, {index, count});
  }
  return joined;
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
    // Parts of one block and less (7 of a few dozen blocks), on one thread and several.
    for (const std::uint64_t parts : {2U, 3U, 7U}) {
      for (const unsigned threads : {1U, 3U}) {
        EXPECT_TRUE(joinedParts(encoded, source, threads, parts) == one)
            << parts << " parts on " << threads << " threads";
      }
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
    EXPECT_TRUE(joinedParts(svg, source, 2, 5) == one) << "5 parts";
  }
  const io::StructuredSource<3> source(numbered);
  const std::string one = written(svg, source, 1);
  ASSERT_NE(one.find("element-numbers"), std::string::npos);
  for (const unsigned threads : {2U, 3U, 8U}) {
    EXPECT_TRUE(written(svg, source, threads) == one) << threads << " threads";
  }
}

// More parts than the file has blocks: most of them empty, the file still whole. A part of no
// file is refused before a byte is written.
TEST(FileParts, MorePartsThanBlocksAndPartsOfNoFile) {
  const rectmesh::StructuredBox box(AxisOrder::Xyz, AxisLines::uniform(3, 0.0, 1.0),
                                    AxisLines::uniform(4, 0.0, 1.0),
                                    AxisLines::uniform(5, 0.0, 1.0));
  const io::StructuredSource<3> source(box);
  for (const Encoded encoded : {Encoded{io::Format::Vtu, true}, Encoded{io::Format::Msh, false},
                                Encoded{io::Format::Svg, false}}) {
    const std::string whole = written(encoded, source, 1);
    std::size_t empty = 0;
    std::string joined;
    for (std::uint64_t index = 0; index < 1000; ++index) {
      const std::string part = written(encoded, source, 2, {index, 1000});
      empty += part.empty() ? 1 : 0;
      joined += part;
    }
    EXPECT_TRUE(joined == whole) << io::formatName(encoded.format);
    EXPECT_GT(empty, 900U) << io::formatName(encoded.format);
    for (const io::FilePart none : {io::FilePart{0, 0}, io::FilePart{3, 3}, io::FilePart{4, 2}}) {
      std::ostringstream out;
      io::StreamSink sink(out, "test");
      EXPECT_THROW(io::writeMesh(sink, encoded.format, source, {}, none), std::invalid_argument)
          << none.index << " of " << none.count;
      EXPECT_TRUE(out.str().empty());
    }
  }
}

// A part's progress counts the part's work alone, and ends with all of it.
TEST(FileParts, ProgressCountsThePartsWork) {
  const rectmesh::StructuredGrid grid(AxisOrder::Rows, AxisLines::uniform(200, 0.0, 1.0),
                                      AxisLines::uniform(300, 0.0, 1.0));
  const io::StructuredSource<2> source(grid);
  std::uint64_t totals = 0;
  for (std::uint64_t index = 0; index < 3; ++index) {
    std::uint64_t lastDone = 0;
    std::uint64_t lastTotal = 0;
    std::ostringstream out;
    io::StreamSink sink(out, "test");
    io::writeMesh(sink, io::Format::Vtu, source,
                  {.binary = false,
                   .progress =
                       [&](std::uint64_t done, std::uint64_t total) {
                         EXPECT_LE(done, total);
                         EXPECT_GE(done, lastDone);
                         lastDone = done;
                         lastTotal = total;
                       },
                   .threads = 2},
                  {index, 3});
    EXPECT_EQ(lastDone, lastTotal) << "part " << index;
    EXPECT_GT(lastTotal, 0U) << "part " << index;
    totals += lastTotal;
  }
  std::uint64_t whole = 0;
  std::ostringstream out;
  io::StreamSink sink(out, "test");
  io::writeMesh(sink, io::Format::Vtu, source,
                {.progress = [&](std::uint64_t /*done*/, std::uint64_t total) { whole = total; }});
  EXPECT_EQ(totals, whole);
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
