// rectmesh-grid's peak resident memory, end to end: the grid is described, never stored, and
// every file is written a few blocks per thread at a time, so the peak is the same for a mesh of
// 10^4 elements as for one of 10^7. Not with sanitizers: their shadow memory is most of any peak.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "grid_harness.hpp"

extern char** environ;  // NOLINT(readability-redundant-declaration): posix_spawn passes it on

namespace rectmesh::test {
namespace {

constexpr std::int64_t kibibyte = 1024;
constexpr std::int64_t mebibyte = 1024 * kibibyte;

// The peak resident memory (VmHWM, as getrusage reports it for a waited-for child) of one run of
// rectmesh-grid with arguments; fails the test unless the run succeeded.
std::int64_t peakResidentBytes(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{gridProgram};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned =
      posix_spawn(&child, gridProgram.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(spawned, 0) << "cannot start " << gridProgram;
  if (spawned != 0) {
    return 0;
  }
  int status = 0;
  rusage usage{};
  EXPECT_EQ(::wait4(child, &status, 0, &usage), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run failed: status " << status;
  return static_cast<std::int64_t>(usage.ru_maxrss) * kibibyte;  // ru_maxrss is in KiB
}

struct Destination {
  const char* name;
  bool tmpfs;  // a file on a tmpfs, through a synced temporary, or else /dev/null
};

void PrintTo(const Destination& destination, std::ostream* out) { *out << destination.name; }

class PeakMemory : public ::testing::TestWithParam<Destination> {};

// Sides of square meshes of about 10^4, 10^6 and 10^7 elements, as binary legacy VTK: every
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
  // From 10^4 elements, which fill no thread's blocks, to 10^7, which fill all of them.
  EXPECT_LT(peaks[2] - peaks[0], 6 * mebibyte) << peaks[0] << " then " << peaks[2];
  // From 10^6 to 10^7 the blocks are all in use: what grows is what the mesh itself costs.
  EXPECT_LT(peaks[2] - peaks[1], 2 * mebibyte) << peaks[1] << " then " << peaks[2];
}

INSTANTIATE_TEST_SUITE_P(Grid, PeakMemory,
                         ::testing::Values(Destination{"DevNull", false},
                                           Destination{"FileOnTmpfs", true}),
                         [](const ::testing::TestParamInfo<Destination>& param) {
                           return std::string(param.param.name);
                         });

// The machine's every core formats (the default): still a few blocks each.
TEST(GridMemory, EveryCoreWritingStaysWithinAFewBlocksEach) {
  const std::int64_t peak = peakResidentBytes(
      {"3163", "3163", "--binary", "--quiet", "--format", "vtk", "-o", "/dev/null"});
  EXPECT_LT(peak, 64 * mebibyte);
}

}  // namespace
}  // namespace rectmesh::test
