// rectmesh-grid's peak resident memory, end to end: the grid is described, never stored, and
// every file is written a few blocks per thread at a time, so the peak is the same for a mesh of
// 10^4 elements as for one of 10^7; and a run in an address space too small for its threads'
// stacks. Not with sanitizers: their shadow memory is most of any peak and of any address space.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "grid_harness.hpp"

namespace rectmesh::test {
namespace {

constexpr std::int64_t kibibyte = 1024;
constexpr std::int64_t mebibyte = 1024 * kibibyte;

// The peak resident memory (VmHWM, as wait4 reports it) of one run of rectmesh-grid with
// arguments, measured by a small program of its own so that this one's size does not count;
// fails the test unless the run succeeded.
std::int64_t peakResidentBytes(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{gridProgram};
  words.insert(words.end(), arguments.begin(), arguments.end());
  const Finished run = runGrid(words, Output::Pipe, RECTMESH_PEAK_MEMORY);
  EXPECT_TRUE(run.exited && run.exitCode == 0) << "the run failed: " << run.err;
  return std::stoll(run.out) * kibibyte;  // ru_maxrss is in KiB
}

struct Destination {
  const char* name;
  bool tmpfs;  // a file on a tmpfs, through a synced temporary, or else /dev/null
};

void PrintTo(const Destination& destination, std::ostream* out) { *out << destination.name; }

class PeakMemory : public ::testing::TestWithParam<Destination> {};

// sidesOf(2) of square meshes of about 10^4, 10^6 and 10^7 elements, as binary legacy VTK: every
// element's and node's data goes through the writer, none of it stays.
TEST_P(PeakMemory, DoesNotGrowWithTheMesh) {
  ScratchFolder scratch;
  std::optional<MountedTmpfs> mounted;
  std::string output = "/dev/null";
  if (GetParam().tmpfs) {
    // The largest file is about 560 MB.
    mounted.emplace(scratch.path() / "tmpfs", std::size_t{1} << 30);
    output = (mounted->path() / "mesh.vtk").string();
  }
  std::vector<std::int64_t> peaks;
  for (const char* side : {"100", "1000", "3163"}) {
    SCOPED_TRACE(side);
    // Each thread holds its own few blocks: a fixed count keeps the comparison to the mesh.
    const std::int64_t peak = peakResidentBytes(
        {side, side, "--binary", "--threads", "4", "--quiet", "--format", "vtk", "-o", output});
    EXPECT_LT(peak, 64 * mebibyte);
    peaks.push_back(peak);
  }
  // From 10^4 elements, which fill no thread's blocks, to 10^7, which fill all of them: four
  // threads' blocks and their scratch (a block's positions are read as Point3, z = 0 in the
  // plane, about 6 MB in all).
  EXPECT_LT(peaks[2] - peaks[0], 7 * mebibyte) << peaks[0] << " then " << peaks[2];
  // From 10^6 to 10^7 the blocks are all in use: what grows is what the mesh itself costs.
  EXPECT_LT(peaks[2] - peaks[1], 2 * mebibyte) << peaks[1] << " then " << peaks[2];
}

INSTANTIATE_TEST_SUITE_P(Grid, PeakMemory,
                         ::testing::Values(Destination{"DevNull", false},
                                           Destination{"FileOnTmpfs", true}),
                         [](const ::testing::TestParamInfo<Destination>& param) {
                           return std::string(param.param.name);
                         });

struct Written {
  const char* name;
  std::vector<std::string> format;  // the words that choose it
};

void PrintTo(const Written& written, std::ostream* out) { *out << written.name; }

class PeakMemoryOf : public ::testing::TestWithParam<Written> {};

// Every format streams: 10^6 elements take what 10^4 take, but for the threads' blocks, which
// 10^4 elements do not fill (a binary block is about a MiB, two a thread). A stored mesh of 10^6
// elements would add some 40 MiB.
TEST_P(PeakMemoryOf, EveryFormatIsTheSameAtAHundredTimesTheMesh) {
  std::vector<std::int64_t> peaks;
  for (const char* side : {"100", "1000"}) {
    SCOPED_TRACE(side);
    std::vector<std::string> arguments{side, side, "--threads", "4", "--quiet", "-o", "/dev/null"};
    arguments.insert(arguments.end(), GetParam().format.begin(), GetParam().format.end());
    const std::int64_t peak = peakResidentBytes(arguments);
    EXPECT_LT(peak, 64 * mebibyte);
    peaks.push_back(peak);
  }
  EXPECT_LT(peaks[1] - peaks[0], 12 * mebibyte) << peaks[0] << " then " << peaks[1];
}

INSTANTIATE_TEST_SUITE_P(
    Grid, PeakMemoryOf,
    ::testing::Values(Written{"Vtu", {"--format", "vtu"}},
                      Written{"VtuBinary", {"--format", "vtu", "--binary"}},
                      Written{"Vtk", {"--format", "vtk"}}, Written{"Msh", {"--format", "msh"}},
                      Written{"MshBinary", {"--format", "msh", "--binary"}},
                      Written{"Msh2", {"--format", "msh2"}}, Written{"Inp", {"--format", "inp"}},
                      Written{"Svg", {"--format", "svg"}}),
    [](const ::testing::TestParamInfo<Written>& param) { return std::string(param.param.name); });

class PeakMemoryOfHdf5 : public ::testing::TestWithParam<Written> {};

// HDF5's files stream as the others do, into a file HDF5 can seek: 10^6 elements take what 10^4
// take, but for the threads' blocks (at most 256 KiB each) and HDF5's own caches.
TEST_P(PeakMemoryOfHdf5, EveryFileIsTheSameAtAHundredTimesTheMesh) {
  const ScratchFolder scratch;
  std::vector<std::int64_t> peaks;
  for (const char* side : {"100", "1000"}) {
    SCOPED_TRACE(side);
    std::vector<std::string> arguments{side,      side, "--threads",         "4",
                                       "--quiet", "-o", scratch / "mesh.out"};
    arguments.insert(arguments.end(), GetParam().format.begin(), GetParam().format.end());
    const std::int64_t peak = peakResidentBytes(arguments);
    EXPECT_LT(peak, 64 * mebibyte);
    peaks.push_back(peak);
  }
  EXPECT_LT(peaks[1] - peaks[0], 12 * mebibyte) << peaks[0] << " then " << peaks[1];
}

INSTANTIATE_TEST_SUITE_P(Grid, PeakMemoryOfHdf5,
                         ::testing::Values(Written{"Vtkhdf", {"--format", "vtkhdf"}},
                                           Written{"Xdmf", {"--format", "xdmf"}}),
                         [](const ::testing::TestParamInfo<Written>& param) {
                           return std::string(param.param.name);
                         });

class PeakMemoryOfABox : public ::testing::TestWithParam<Written> {};

// A box streams as a rectangle does. 216,000 hexahedra already fill every thread's blocks (a
// binary block of hexahedra is about twice one of quadrilaterals, their corners twice as many);
// eight times as many take no more. Stored, those 1.7 x 10^6 hexahedra would add some 90 MiB (32
// bytes an element, 24 a node). How many blocks are in flight at the peak is the scheduler's (a
// binary MSH thread's are nearly 4 MiB), so the margin is some blocks, a tenth of the stored mesh.
TEST_P(PeakMemoryOfABox, EveryFormatIsTheSameAtEightTimesTheBox) {
  std::vector<std::int64_t> peaks;
  for (const char* side : {"60", "120"}) {
    SCOPED_TRACE(side);
    std::vector<std::string> arguments{side, side,      side, "--threads",
                                       "4",  "--quiet", "-o", "/dev/null"};
    arguments.insert(arguments.end(), GetParam().format.begin(), GetParam().format.end());
    const std::int64_t peak = peakResidentBytes(arguments);
    EXPECT_LT(peak, 64 * mebibyte);
    peaks.push_back(peak);
  }
  EXPECT_LT(peaks[1] - peaks[0], 8 * mebibyte) << peaks[0] << " then " << peaks[1];
}

INSTANTIATE_TEST_SUITE_P(Grid, PeakMemoryOfABox,
                         ::testing::Values(Written{"Vtu", {"--format", "vtu"}},
                                           Written{"VtuBinary", {"--format", "vtu", "--binary"}},
                                           Written{"Vtk", {"--format", "vtk"}},
                                           Written{"VtkBinary", {"--format", "vtk", "--binary"}},
                                           Written{"Msh", {"--format", "msh"}},
                                           Written{"MshBinary", {"--format", "msh", "--binary"}},
                                           Written{"Msh2", {"--format", "msh2"}},
                                           Written{"Inp", {"--format", "inp"}}),
                         [](const ::testing::TestParamInfo<Written>& param) {
                           return std::string(param.param.name);
                         });

// 8 x 10^6 hexahedra, about 0.9 GB of binary VTU, which stored would take some 440 MiB: the
// peak is that of a box of 10^6.
TEST(GridMemory, ABoxOfEightMillionHexahedraTakesWhatOneOfAMillionTakes) {
  std::vector<std::int64_t> peaks;
  for (const char* side : {"100", "200"}) {
    SCOPED_TRACE(side);
    const std::int64_t peak = peakResidentBytes({side, side, side, "--binary", "--threads", "4",
                                                 "--quiet", "--format", "vtu", "-o", "/dev/null"});
    EXPECT_LT(peak, 64 * mebibyte);
    peaks.push_back(peak);
  }
  EXPECT_LT(peaks[1] - peaks[0], 2 * mebibyte) << peaks[0] << " then " << peaks[1];
}

// The machine's every core formats (the default): still a few blocks each.
TEST(GridMemory, EveryCoreWritingStaysWithinAFewBlocksEach) {
  const std::int64_t peak = peakResidentBytes(
      {"3163", "3163", "--binary", "--quiet", "--format", "vtk", "-o", "/dev/null"});
  EXPECT_LT(peak, 64 * mebibyte);
}

// Whether rectmesh-grid with arguments succeeds in an address space of limit bytes.
bool succeedsWithin(rlim_t limit, const std::vector<std::string>& arguments) {
  ChildSettings settings;
  settings.addressSpaceLimit = limit;
  const Finished run = runGrid(arguments, settings);
  return run.exited && run.exitCode == 0;
}

// The smallest address space, to a mebibyte, in which rectmesh-grid with arguments succeeds.
rlim_t smallestAddressSpace(const std::vector<std::string>& arguments) {
  constexpr auto step = static_cast<rlim_t>(mebibyte);
  rlim_t failing = 0;
  rlim_t enough = 1024 * step;
  EXPECT_TRUE(succeedsWithin(enough, arguments)) << "the run fails even in 1 GiB";
  while (enough - failing > step) {
    const rlim_t middle = failing + (enough - failing) / step / 2 * step;
    (succeedsWithin(middle, arguments) ? enough : failing) = middle;
  }
  return enough;
}

struct Squeezed {
  const char* name;
  const char* file;                  // the output, in the test's folder
  std::vector<std::string> options;  // what else makes it
  std::size_t files;                 // the files it makes
};

void PrintTo(const Squeezed& squeezed, std::ostream* out) { *out << squeezed.name; }

class AddressSpace : public ::testing::TestWithParam<Squeezed> {};

// As under `ulimit -v`: 2 MiB more than one thread needs leaves no room for a worker's stack and
// its guard page (8 MiB under the usual `ulimit -s`, 2 MiB without a limit), so asked for 64
// threads the program starts none, and writes the same bytes on its own thread. A file goes
// through the block pipeline, a set's pieces through tasks side by side.
TEST_P(AddressSpace, ThreadsWithoutRoomForTheirStacksAreDoneWithout) {
  ScratchFolder scratch;
  const auto arguments = [&](const std::string& folder, const char* threads) {
    std::filesystem::create_directories(scratch.path() / folder);
    std::vector<std::string> words{"2",
                                   "3",
                                   "--quiet",
                                   "--threads",
                                   threads,
                                   "-o",
                                   scratch / (folder + "/" + GetParam().file)};
    words.insert(words.end(), GetParam().options.begin(), GetParam().options.end());
    return words;
  };
  const rlim_t oneThread = smallestAddressSpace(arguments("probe", "1"));
  const Finished free = runGrid(arguments("free", "64"));
  ASSERT_TRUE(free.exited && free.exitCode == 0) << free.err;
  ChildSettings settings;
  settings.addressSpaceLimit = oneThread + 2 * static_cast<rlim_t>(mebibyte);
  const Finished squeezed = runGrid(arguments("squeezed", "64"), settings);
  EXPECT_TRUE(squeezed.exited && squeezed.exitCode == 0)
      << "in " << *settings.addressSpaceLimit << " bytes: " << squeezed.err;
  EXPECT_EQ(squeezed.err, "");
  const auto written = folderContents(scratch.path() / "free");
  EXPECT_EQ(written.size(), GetParam().files);
  EXPECT_TRUE(folderContents(scratch.path() / "squeezed") == written)
      << "the files differ from those written with room for every thread";
}

// The default, every core, under `ulimit -v 800000`: each worker's stack and heap arena would
// reserve more than the limit on a machine of a dozen cores, though the blocks need a few MiB.
TEST(GridMemory, TheDefaultThreadsFitAModestAddressSpace) {
  ChildSettings settings;
  settings.addressSpaceLimit = 800 * static_cast<rlim_t>(mebibyte);
  const Finished run =
      runGrid({"2000", "2000", "--quiet", "--format", "vtu", "-o", "/dev/null"}, settings);
  EXPECT_TRUE(run.exited && run.exitCode == 0) << run.err;
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(Grid, AddressSpace,
                         ::testing::Values(Squeezed{"Vtu", "mesh.vtu", {}, 1},
                                           Squeezed{"Pieces", "set.pvtu", {"--parts", "4"}, 5}),
                         [](const ::testing::TestParamInfo<Squeezed>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
}  // namespace rectmesh::test
