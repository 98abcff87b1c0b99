/*
 * Runs the writers against bad input, failing streams and an empty mesh, and checks that they
 * neither claim a success they did not have nor leave output behind for a call they refuse. Most
 * tests run once for each row of a table of formats and encodings, on a small mesh owned by the
 * fixture. Stream failures come from a buffer with a byte limit, from /dev/full or from a stream
 * already marked bad, and the resulting error text must name the format. A last test, outside the
 * table, passes format values that do not exist.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <ios>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>
#include <rectmesh/mesh/element_mesh.hpp>

#include "discarding_sink.hpp"
#include "sample_meshes.hpp"

namespace {

using rectmesh::io::Format;
using MeshData = rectmesh::io::MeshData<2>;
using rectmesh::io::WriteOptions;

// One format and encoding under test. The name must occur in the text of every stream error, and
// is the same for text and binary.
struct Case {
  Format format;
  bool binary;
  const char* name;
  const char* ending;  // what a whole file ends with
};

// Only WriteAMeshWithoutElements compares the endings, so they are those of a file without cells:
// msh then stops after its entities, while msh2 still closes an elements section.
const Case cases[] = {
    {Format::Vtu, false, "vtu", "</VTKFile>\n"},
    {Format::Vtu, true, "vtu", "</VTKFile>\n"},
    {Format::Vtk, false, "vtk", "\n"},
    {Format::Msh, false, "msh", "$EndEntities\n"},
    {Format::Msh, true, "msh", "$EndEntities\n"},
    {Format::Msh2, false, "msh2", "$EndElements\n"},
    {Format::Inp, false, "inp", "\n"},
    {Format::Svg, false, "svg", "</svg>\n"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failing row would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name << (c.binary ? " binary" : ""); }

// An unlimited in-memory stream gives the complete file, whose size sets the limits in
// ReportAStreamThatFailsAnywhere. Exceptions pass through to the test.
std::string written(const Case& c, const MeshData& data) {
  std::ostringstream out;
  rectmesh::io::writeMesh(out, c.format, data, WriteOptions{.binary = c.binary, .progress = {}});
  return std::move(out).str();
}

// Takes limit bytes, then refuses every write; or takes everything and fails its flush.
class FailingBuffer : public std::streambuf {
 public:
  explicit FailingBuffer(std::size_t limit, bool failFlush = false)
      : room(limit), flushFails(failFlush) {}

 protected:
  // No put area is ever set, so each character reaches overflow or xsputn at once and room counts
  // exactly. not_eof keeps a character equal to the end marker from looking like a refusal.
  int_type overflow(int_type character) override {
    if (room == 0) {
      return traits_type::eof();
    }
    --room;
    return traits_type::not_eof(character);
  }
  // Takes what still fits and returns a short count, which makes std::ostream::write set badbit.
  // With room for 10 and a write of 64, it takes 10 and leaves room at 0.
  std::streamsize xsputn(const char* /*text*/, std::streamsize count) override {
    const auto taken = std::min(room, static_cast<std::size_t>(count));
    room -= taken;
    return static_cast<std::streamsize>(taken);
  }
  // A result of -1 makes the stream's flush set badbit. All bytes have been accepted by then, so
  // only a writer that checks the stream after flushing notices.
  int sync() override { return flushFails ? -1 : 0; }

 private:
  std::size_t room;
  bool flushFails;
};

// The writer's error, or "" when it claims success.
std::string errorWriting(const Case& c, std::ostream& out, const MeshData& data) {
  // Stream exceptions are runtime errors too and are caught here. std::invalid_argument is not
  // one, so a refusal of the mesh data escapes and fails the test.
  try {
    rectmesh::io::writeMesh(out, c.format, data, WriteOptions{.binary = c.binary, .progress = {}});
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

// A false success fails here as well, since a non-empty name is never found in an empty string.
void expectReported(const Case& c, const std::string& error) {
  EXPECT_NE(error.find(c.name), std::string::npos) << "error: '" << error << "'";
}

class Writers : public ::testing::TestWithParam<Case> {
 public:
  // The positions in the result are a span over sample, so it must not outlive the fixture.
  [[nodiscard]] MeshData data() const { return sample.data(); }

 private:
  rectmesh::testing::SampleMesh sample = rectmesh::testing::makeSampleMesh("2x3");
};

// Broken connectivity, sides and positions: mesh_data_check_test.cpp.
TEST_P(Writers, RefuseIncompleteMeshDataBeforeWriting) {
  const MeshData whole = data();
  // Positions one short, then none at all. Shape, cells and boundary stay whole, so the positions
  // alone can cause the refusal.
  const std::vector<MeshData> broken{
      {whole.shape, whole.cells, whole.positions.first(whole.positions.size() - 1), whole.boundary},
      {whole.shape, whole.cells, {}, whole.boundary},
  };
  for (const MeshData& data : broken) {
    std::ostringstream out;
    EXPECT_THROW(rectmesh::io::writeMesh(out, GetParam().format, data,
                                         WriteOptions{.binary = GetParam().binary, .progress = {}}),
                 std::invalid_argument);
    EXPECT_TRUE(out.str().empty());
  }
}

TEST_P(Writers, ReportAStreamThatFailsAnywhere) {
  const std::size_t size = written(GetParam(), data()).size();
  // Keeps the limits meaningful: with size 0, size - 1 would wrap round to a huge limit that
  // refuses nothing.
  ASSERT_GT(size, 1U);
  // Refused at once, in the middle, at the very last byte, or only at the flush.
  const std::vector<std::pair<std::size_t, bool>> failures{
      {0, false}, {size / 2, false}, {size - 1, false}, {size, true}};
  for (const auto& [limit, failFlush] : failures) {
    FailingBuffer buffer(limit, failFlush);
    std::ostream out(&buffer);
    expectReported(GetParam(), errorWriting(GetParam(), out, data()));
  }
  // The counter-check: room for exactly size bytes and a working flush must succeed, so the errors
  // above come from the limits and not from the buffer itself.
  FailingBuffer enough(size);
  std::ostream out(&enough);
  EXPECT_EQ(errorWriting(GetParam(), out, data()), "");
}

TEST_P(Writers, ReportAStreamThatThrowsOrIsAlreadyBad) {
  FailingBuffer buffer(10);
  std::ostream throwing(&buffer);
  // The stream now throws by itself in the middle of writeMesh. errorWriting would catch that raw
  // exception too, so it is the format's name in the text that shows the writer reported it.
  throwing.exceptions(std::ios::badbit | std::ios::failbit);
  expectReported(GetParam(), errorWriting(GetParam(), throwing, data()));

  std::ostringstream bad;
  bad.setstate(std::ios::badbit);
  expectReported(GetParam(), errorWriting(GetParam(), bad, data()));
  // The string buffer behind the bad stream could still take bytes, so an empty string shows that
  // none got past the stream's state.
  EXPECT_TRUE(bad.str().empty());
}

TEST_P(Writers, ReportAFullDevice) {
  // A small file fails only at the flush; a big one already while blocks go out.
  const rectmesh::testing::SampleMesh big = rectmesh::testing::makeSquareMesh(300);
  for (const MeshData& each : {data(), big.data()}) {
    std::ofstream out("/dev/full", std::ios::binary);
    // A stream that never opened would also yield an error, and the test would pass without having
    // met a full device.
    ASSERT_TRUE(out.is_open()) << "/dev/full is needed for this test";
    expectReported(GetParam(), errorWriting(GetParam(), out, each));
  }
}

TEST_P(Writers, ReportProgressUpToTheTotal) {
  const rectmesh::testing::SampleMesh big = rectmesh::testing::makeSquareMesh(300);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  const WriteOptions options{.binary = GetParam().binary,
                             .progress = [&calls](std::uint64_t done, std::uint64_t total) {
                               calls.emplace_back(done, total);
                             }};
  std::ostringstream out;
  rectmesh::io::writeMesh(out, GetParam().format, big.data(), options);

  // Also guards calls.back() below, which needs at least one call.
  ASSERT_GE(calls.size(), 10U);
  const std::uint64_t total = calls.back().second;
  EXPECT_GE(total, static_cast<std::uint64_t>(big.mesh.elementCount()));
  EXPECT_EQ(calls.back().first, total);
  for (std::size_t k = 0; k < calls.size(); ++k) {
    EXPECT_EQ(calls[k].second, total);
    EXPECT_LE(calls[k].first, total);
    if (k > 0) {
      // Strictly rising, so a repeated count fails too. As the last count equals the total, the
      // total is reported exactly once.
      EXPECT_LT(calls[k - 1].first, calls[k].first);
    }
  }
}

TEST_P(Writers, WriteAMeshWithoutElements) {
  const rectmesh::ElementMesh<rectmesh::QuadCell> empty(0, 0);
  const rectmesh::BoundarySets boundary = rectmesh::boundarySets(empty);
  // The boundary is passed by address and has to live until the write is done.
  const std::string text = written(GetParam(), rectmesh::io::meshData(empty, {}, &boundary));
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(text.ends_with(GetParam().ending)) << text;
}

// Each TEST_P above runs for every row, so a row added to cases is covered by all of them.
INSTANTIATE_TEST_SUITE_P(EveryFormat, Writers, ::testing::ValuesIn(cases));

// Returns the message, or "" when the call succeeds. Other exceptions escape and fail the test.
std::string invalidArgumentOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::invalid_argument& error) {
    return error.what();
  }
  return "";
}

// Both forms, a stored mesh to a stream and a source to a sink, name the format they do not know
// and write nothing.
TEST(WriteMesh, RefusesAnUnknownFormat) {
  const rectmesh::testing::SampleMesh sample = rectmesh::testing::makeSampleMesh("1x1");
  std::ostringstream out;
  EXPECT_EQ(invalidArgumentOf(
                [&] { rectmesh::io::writeMesh(out, static_cast<Format>(99), sample.data()); }),
            "writeMesh: unknown format 99");
  EXPECT_TRUE(out.str().empty());

  // The source itself is made for a valid format, so the only unknown one is the value handed to
  // writeMesh. Using 98 here and 99 above shows that the message carries the number given.
  const rectmesh::io::MeshDataSource source(sample.data(), Format::Vtu);
  rectmesh::bench::DiscardingSink sink;
  EXPECT_EQ(invalidArgumentOf([&] {
              rectmesh::io::writeMesh(sink, static_cast<Format>(98), source, WriteOptions{});
            }),
            "writeMesh: unknown format 98");
  EXPECT_EQ(sink.bytes(), 0U);
}

}  // namespace
