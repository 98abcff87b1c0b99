// The refusal of a mesh larger than the memory the machine can hand out: the estimate, the reading
// of /proc/meminfo, the bound, and the program's refusal end to end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <rectmesh/elements/point.hpp>
#include <rectmesh/elements/quad_cell.hpp>

#include "grid_harness.hpp"
#include "memory_check.hpp"

namespace rectmesh::test {
namespace {

using grid::availableBytes;
using grid::fitsInMemory;
using grid::meshBytes;

// The estimate: 16 bytes of cell per element, 32 per node (its position and the library's
// per-node working arrays).
struct Estimate {
  std::int32_t rows;
  std::int32_t columns;
  std::int64_t bytes;
};

class MeshBytes : public ::testing::TestWithParam<Estimate> {};

TEST_P(MeshBytes, CountsTheCellsAndTheNodes) {
  EXPECT_EQ(meshBytes(GetParam().rows, GetParam().columns), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MeshBytes,
                         ::testing::Values(Estimate{1, 1, 16 + 4 * 32},
                                           Estimate{2, 3, 6 * 16 + 12 * 32}, Estimate{0, 5, 6 * 32},
                                           Estimate{7, 0, 8 * 32},
                                           // Past 32 bits in every product.
                                           Estimate{40000, 50000,
                                                    std::int64_t{2'000'000'000} * 16 +
                                                        std::int64_t{40001} * 50001 * 32}));

TEST(MeshBytes, HoldsAtLeastTheCellsAndThePositions) {
  const std::int64_t elements = std::int64_t{300} * 200;
  const std::int64_t nodes = std::int64_t{301} * 201;
  EXPECT_GE(meshBytes(300, 200), elements * static_cast<std::int64_t>(sizeof(QuadCell)) +
                                     nodes * static_cast<std::int64_t>(sizeof(Point)));
}

std::optional<std::int64_t> availableIn(const std::string& text) {
  std::istringstream meminfo(text);
  return availableBytes(meminfo);
}

TEST(AvailableBytes, AddsAvailableMemoryAndFreeSwapInBytes) {
  EXPECT_EQ(availableIn("MemTotal:       32000 kB\n"
                        "MemFree:         1000 kB\n"
                        "MemAvailable:    5000 kB\n"
                        "Buffers:          300 kB\n"
                        "SwapTotal:       9000 kB\n"
                        "SwapFree:         700 kB\n"
                        "HugePages_Total:    0\n"),
            std::int64_t{5700} * 1024);
  EXPECT_EQ(availableIn("SwapFree: 0 kB\nMemAvailable: 3 kB\n"), 3 * 1024);
}

TEST(AvailableBytes, KnowsNothingWithoutBothFigures) {
  EXPECT_EQ(availableIn("MemTotal: 32000 kB\nMemAvailable: 5000 kB\nSwapTotal: 0 kB\n"),
            std::nullopt);
  EXPECT_EQ(availableIn("MemTotal: 32000 kB\nSwapFree: 5000 kB\n"), std::nullopt);
  EXPECT_EQ(availableIn(""), std::nullopt);
}

TEST(AvailableBytes, ReadsThisMachinesMeminfo) {
  std::ifstream meminfo("/proc/meminfo");
  const std::optional<std::int64_t> available = availableBytes(meminfo);
  ASSERT_TRUE(available.has_value()) << "/proc/meminfo has no MemAvailable or no SwapFree";
  EXPECT_GT(*available, 0);
}

TEST(FitsInMemory, TakesAMeshOfExactlyWhatIsAvailable) {
  const std::int64_t needed = meshBytes(40000, 50000);
  EXPECT_TRUE(fitsInMemory(needed, needed));
  EXPECT_TRUE(fitsInMemory(needed, needed + 1));
  EXPECT_FALSE(fitsInMemory(needed, needed - 1));
  EXPECT_FALSE(fitsInMemory(needed, 0));
  EXPECT_TRUE(fitsInMemory(needed, std::nullopt));
}

// A figure of /proc/meminfo in bytes; 0 when it is missing.
std::int64_t meminfoBytes(const std::string& wanted) {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::int64_t kibibytes = 0;
  std::string unit;
  while (meminfo >> key >> kibibytes) {
    std::getline(meminfo, unit);
    if (key == wanted + ":") {
      return kibibytes * 1024;
    }
  }
  return 0;
}

// A mesh whose cells alone need more than memory and swap hold is refused before anything is
// allocated. Its size is beyond all of memory and swap, not only what is free, so that a run
// without the check would be refused its first allocation at once rather than fill the machine.
TEST(GridMemoryCheck, RefusesAMeshLargerThanMemoryAndSwap) {
  const std::int64_t all = std::max(meminfoBytes("MemAvailable") + meminfoBytes("SwapFree"),
                                    meminfoBytes("MemTotal") + meminfoBytes("SwapTotal"));
  ASSERT_GT(all, 0) << "/proc/meminfo says nothing of the memory";
  // Rows by columns of 40000 x C, the node numbers within 32 bits, the cells a quarter beyond.
  const std::int32_t rows = 40000;
  const std::int64_t columns = (all + all / 4) / (16 * std::int64_t{rows}) + 1;
  ASSERT_LT((rows + 1) * (columns + 1), std::int64_t{1} << 31)
      << "this machine holds more memory than any mesh of 32-bit node numbers needs";
  ScratchFolder scratch;
  writeWhole(scratch / "kept.vtu", "old");
  const std::string size = std::to_string(rows) + " x " + std::to_string(columns);
  const Finished run =
      runGrid({std::to_string(rows), std::to_string(columns), "-o", scratch / "kept.vtu"});
  ASSERT_FALSE(run.timedOut) << "the mesh was built instead of refused";
  EXPECT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "rectmesh-grid: not enough memory for a " + size + " mesh\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(folderContents(scratch.path()),
            (std::map<std::string, std::string>{{"kept.vtu", "old"}}));
}

// The program with /proc/meminfo replaced by meminfo, in a mount namespace of its own (root, as
// the tmpfs tests).
Finished runWithMeminfo(const ScratchFolder& scratch, const std::string& meminfo,
                        const std::vector<std::string>& arguments) {
  writeWhole(scratch / "meminfo", meminfo);
  std::vector<std::string> command{"-m",
                                   "--propagation",
                                   "private",
                                   "/bin/sh",
                                   "-c",
                                   R"(mount --bind "$0" /proc/meminfo && exec "$@")",
                                   scratch / "meminfo",
                                   gridProgram};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return runGrid(command, Output::Pipe, "/usr/bin/unshare");
}

struct Bound {
  const char* name;
  std::string meminfo;
  std::string columns;
  bool refused;
};

void PrintTo(const Bound& bound, std::ostream* out) { *out << bound.name; }

class GridMemoryBound : public ::testing::TestWithParam<Bound> {};

// A 4 x 13 mesh needs 3072 bytes by the estimate (13 x 4 x 16 + 14 x 5 x 32), 4 x 14 needs 3296.
TEST_P(GridMemoryBound, RefusesOnlyWhatMemoryAndSwapCannotHold) {
  ASSERT_EQ(meshBytes(4, 13), 3072);
  const Bound& bound = GetParam();
  ScratchFolder scratch;
  const Finished run = runWithMeminfo(scratch, bound.meminfo,
                                      {"4", bound.columns, "--quiet", "-o", scratch / "m.vtk"});
  ASSERT_TRUE(run.exited) << "ended by signal " << run.signal;
  if (bound.refused) {
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "rectmesh-grid: not enough memory for a 4 x " + bound.columns + " mesh\n");
    EXPECT_FALSE(std::filesystem::exists(scratch / "m.vtk"));
  } else {
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(std::filesystem::exists(scratch / "m.vtk"));
  }
}

const std::string within =
    "MemTotal: 9000 kB\nMemAvailable: 2 kB\nSwapTotal: 1 kB\nSwapFree: 1 kB\n";

INSTANTIATE_TEST_SUITE_P(
    Meminfo, GridMemoryBound,
    ::testing::Values(Bound{"Exactly", within, "13", false}, Bound{"Beyond", within, "14", true},
                      Bound{"WithoutTheSwap", "MemAvailable: 2 kB\nSwapFree: 0 kB\n", "13", true},
                      Bound{"SwapAlone", "MemAvailable: 0 kB\nSwapFree: 3 kB\n", "13", false},
                      Bound{"Unknown", "MemTotal: 1 kB\nSwapFree: 0 kB\n", "14", false}),
    [](const ::testing::TestParamInfo<Bound>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace rectmesh::test
