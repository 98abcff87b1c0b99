// The writers' progress: how often the meter calls, with what, and that every format counts the
// values it writes against a total that is that work.

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/io/pipeline/progress_meter.hpp>
#include <rectmesh/io/write_mesh.hpp>

#include "sample_meshes.hpp"

namespace {

namespace io = rectmesh::io;

using Call = std::pair<std::uint64_t, std::uint64_t>;  // done, total

struct Recorder {
  std::vector<Call> calls;
  io::Progress progress() {
    return [this](std::uint64_t done, std::uint64_t total) { calls.emplace_back(done, total); };
  }
};

std::vector<Call> upTo(std::uint64_t total, const std::vector<std::uint64_t>& dones) {
  std::vector<Call> calls;
  calls.reserve(dones.size());
  for (const std::uint64_t done : dones) {
    calls.emplace_back(done, total);
  }
  return calls;
}

TEST(ProgressMeter, CallsAHundredTimesOverALargeTotal) {
  Recorder recorder;
  const io::Progress progress = recorder.progress();
  io::ProgressMeter meter(progress, 1000);
  for (int k = 0; k < 1000; ++k) {
    meter.advance();
  }
  meter.finish();
  std::vector<std::uint64_t> tens;
  for (std::uint64_t done = 10; done <= 1000; done += 10) {
    tens.push_back(done);
  }
  EXPECT_EQ(recorder.calls, upTo(1000, tens));
}

TEST(ProgressMeter, CallsAtEveryStepOfASmallTotal) {
  Recorder recorder;
  const io::Progress progress = recorder.progress();
  io::ProgressMeter meter(progress, 7);
  for (int k = 0; k < 7; ++k) {
    meter.advance();
  }
  meter.finish();
  EXPECT_EQ(recorder.calls, upTo(7, {1, 2, 3, 4, 5, 6, 7}));
}

TEST(ProgressMeter, CountsWorkGivenInPieces) {
  Recorder recorder;
  const io::Progress progress = recorder.progress();
  io::ProgressMeter meter(progress, 1000);
  meter.advance(5);  // short of a step
  meter.advance(250);
  meter.advance(0);
  meter.advance(250);
  meter.advance(495);
  meter.finish();
  EXPECT_EQ(recorder.calls, upTo(1000, {255, 505, 1000}));
}

// Nothing done is nothing to tell, below a hundred as above.
TEST(ProgressMeter, NoWorkDoneIsNoCall) {
  for (const std::uint64_t total : {std::uint64_t{7}, std::uint64_t{1000}}) {
    Recorder recorder;
    const io::Progress progress = recorder.progress();
    io::ProgressMeter meter(progress, total);
    meter.advance(total / 2);
    meter.advance(0);
    meter.advance(0);
    meter.advance(total - total / 2);
    meter.finish();
    EXPECT_EQ(recorder.calls, upTo(total, {total / 2, total})) << "of " << total;
  }
}

TEST(ProgressMeter, NoWorkIsOneCallAtTheEnd) {
  Recorder recorder;
  const io::Progress progress = recorder.progress();
  io::ProgressMeter meter(progress, 0);
  meter.advance(0);
  meter.finish();
  EXPECT_EQ(recorder.calls, upTo(0, {0}));
}

TEST(ProgressMeter, AnEmptyProgressIsNeverCalled) {
  const io::Progress none;
  io::ProgressMeter meter(none, 10);
  meter.advance(3);
  meter.advance(7);
  meter.finish();  // would throw std::bad_function_call if it called
}

std::vector<Call> progressOf(const rectmesh::testing::SampleMesh& sample, io::Format format,
                             bool binary = false) {
  Recorder recorder;
  std::ostringstream out;
  io::writeMesh(out, format, sample.data(), {.binary = binary, .progress = recorder.progress()});
  return recorder.calls;
}

struct Counted {
  const char* name;
  io::Format format;
  bool binary;
  std::vector<Call> calls;
};

void PrintTo(const Counted& counted, std::ostream* out) { *out << counted.name; }

class SmallMeshProgress : public ::testing::TestWithParam<Counted> {};

// The 2 x 3 mesh has 12 nodes, 6 elements, 10 boundary edges and 14 boundary nodes (4, 3, 4, 3
// from the bottom round): every total is under a hundred, so the meter calls at every piece of
// work counted, and the calls show each piece. The last piece shows only in the final call.
TEST_P(SmallMeshProgress, ShowsEveryPieceOfTheWork) {
  const Counted& counted = GetParam();
  EXPECT_EQ(progressOf(rectmesh::testing::makeSampleMesh("2x3"), counted.format, counted.binary),
            counted.calls);
}

INSTANTIATE_TEST_SUITE_P(
    EveryFormat, SmallMeshProgress,
    ::testing::Values(
        // Node numbers, element numbers, points, cells, offsets, types: 2 x 12 + 4 x 6, each
        // array of so small a mesh one block.
        Counted{"Vtu", io::Format::Vtu, false, upTo(48, {12, 18, 30, 36, 42, 48})},
        // The same arrays appended last first: types, offsets, cells, points, elements, nodes.
        Counted{"BinaryVtu", io::Format::Vtu, true, upTo(48, {6, 12, 18, 30, 36, 48})},
        // Points, cells, cell types, node numbers, element numbers: 2 x 12 + 3 x 6, each
        // section of so small a mesh one block.
        Counted{"Vtk", io::Format::Vtk, false, upTo(42, {12, 18, 24, 36, 42})},
        // Node tags, points, elements, then each side's edges: 2 x 12 + 6 + 10.
        Counted{"Msh", io::Format::Msh, false, upTo(40, {12, 24, 30, 33, 35, 38, 40})},
        // Nodes, elements, then each side's nodes and each side's elements: 12 + 6 + 14 + 10.
        Counted{"Inp", io::Format::Inp, false, upTo(42, {12, 18, 22, 25, 29, 32, 35, 37, 40, 42})},
        // Polygons, element numbers, node numbers: 6 + 6 + 12, each section one block.
        Counted{"Svg", io::Format::Svg, false, upTo(24, {6, 12, 24})}),
    [](const ::testing::TestParamInfo<Counted>& param) { return std::string(param.param.name); });

struct Total {
  io::Format format = io::Format::Vtu;
  bool binary = false;
  std::uint64_t total = 0;
  // Progress moves a block at a time: the picture is two blocks of polygons and numbers here.
  std::size_t fewestCalls = 5;
};

// The fine sample: 40 x 60 elements, 2501 nodes, 200 boundary edges, 204 boundary nodes. Its
// picture, grown until every element's number fits, counts every polygon, every element's number
// and the numbers of the nodes of its top and right sides in the border, 61 + 41 - 1.
TEST(LargeMeshProgress, RisesToTheWorkDoneAboutAHundredTimes) {
  const rectmesh::testing::SampleMesh sample = rectmesh::testing::makeSampleMesh("fine");
  const std::uint64_t nodes = std::uint64_t{41} * 61;
  const std::uint64_t elements = std::uint64_t{40} * 60;
  for (const Total& expected : {Total{io::Format::Vtu, false, 2 * nodes + 4 * elements},
                                Total{io::Format::Vtu, true, 2 * nodes + 4 * elements},
                                Total{io::Format::Vtk, false, 2 * nodes + 3 * elements},
                                Total{io::Format::Msh, false, 2 * nodes + elements + 200},
                                Total{io::Format::Inp, false, nodes + elements + 204 + 200},
                                Total{io::Format::Svg, false, 2 * elements + 101, 2}}) {
    SCOPED_TRACE(std::string(io::formatName(expected.format)) + (expected.binary ? " binary" : ""));
    const std::vector<Call> calls = progressOf(sample, expected.format, expected.binary);
    ASSERT_FALSE(calls.empty());
    EXPECT_LE(calls.size(), 101U);
    EXPECT_GE(calls.size(), expected.fewestCalls) << "a progress that hardly moves";
    const std::uint64_t step = expected.total / 100;
    std::uint64_t previous = 0;
    for (std::size_t k = 0; k < calls.size(); ++k) {
      SCOPED_TRACE("call " + std::to_string(k));
      EXPECT_EQ(calls[k].second, expected.total);
      if (k + 1 < calls.size()) {
        EXPECT_LT(calls[k].first, expected.total);
        EXPECT_GE(calls[k].first, previous + step) << "closer than a hundredth";
        previous = calls[k].first;
      }
    }
    EXPECT_EQ(calls.back().first, expected.total);
  }
}

}  // namespace
