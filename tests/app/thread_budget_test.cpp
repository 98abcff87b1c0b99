#include "thread_budget.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <optional>

namespace rectmesh::grid {
namespace {

constexpr std::uint64_t mebibyte = std::uint64_t{1024} * 1024;

struct Budget {
  std::optional<std::uint64_t> room;
  ThreadReservation reservation;
  unsigned cores = 0;
  unsigned threads = 0;
};

TEST(ThreadBudget, TheCoresAsFarAsHalfTheRoomHoldsTheirReservations) {
  const ThreadReservation usual{8 * mebibyte, 64 * mebibyte};
  const Budget budgets[] = {
      {std::nullopt, usual, 15, 15},       // no limit: every core
      {std::nullopt, usual, 0, 1},         // a machine that does not say: one
      {800 * mebibyte, usual, 15, 5},      // 400 MiB for 72 MiB each
      {144 * mebibyte, usual, 15, 1},      // exactly one reservation in half
      {288 * mebibyte - 1, usual, 15, 1},  // a byte short of two
      {288 * mebibyte, usual, 15, 2},      // exactly two
      {60 * mebibyte, usual, 15, 1},       // no room for a worker: the caller's thread
      {0, usual, 15, 1},                   // past the limit already
      {100000 * mebibyte, usual, 4, 4},    // more room than cores
      {800 * mebibyte, {0, 0}, 15, 15},    // threads that reserve nothing
      {800 * mebibyte, {32 * mebibyte, 64 * mebibyte}, 15, 4},
  };
  for (const Budget& budget : budgets) {
    SCOPED_TRACE(::testing::Message() << budget.cores << " cores, room "
                                      << (budget.room ? *budget.room / mebibyte : 0) << " MiB");
    EXPECT_EQ(threadsWithin(budget.cores, budget.room, budget.reservation), budget.threads);
  }
}

// A binary file's bytes are one thread's write calls: the writer and one worker overlap
// formatting with them; text takes every thread of the budget.
TEST(ThreadBudget, ABinaryFileTakesTheWriterAndOneWorkerTextTheWholeBudget) {
  struct FileCase {
    unsigned budget;
    bool copyBound;
    unsigned threads;
  };
  const FileCase files[] = {
      {15, false, 15}, {15, true, 2}, {2, true, 2},  {1, true, 1},
      {1, false, 1},   {0, true, 1},  {0, false, 1},  // a budget of none is the writer's own
  };
  for (const FileCase& file : files) {
    SCOPED_TRACE(::testing::Message() << file.budget << (file.copyBound ? " binary" : " text"));
    EXPECT_EQ(fileThreads(file.budget, file.copyBound), file.threads);
  }
}

// Binary files are bound by the copy, HDF5's whatever --binary says; text files and a piece set's
// files are not.
TEST(ThreadBudget, BinaryAndHdf5FilesAreCopyBoundTextAndPiecesNot) {
  using io::Format;
  struct BoundCase {
    Format format;
    bool binary;
    bool piece;
    bool bound;
  };
  const BoundCase cases[] = {
      {Format::Vtu, true, false, true},     {Format::Vtu, false, false, false},
      {Format::Msh, true, false, true},     {Format::Vtk, true, false, true},
      {Format::Inp, false, false, false},   {Format::Svg, false, false, false},
      {Format::Vtkhdf, false, false, true}, {Format::Xdmf, false, false, true},
      {Format::Vtu, true, true, false},
  };
  for (const BoundCase& file : cases) {
    SCOPED_TRACE(::testing::Message()
                 << io::formatName(file.format) << (file.binary ? " binary" : "")
                 << (file.piece ? " piece" : ""));
    EXPECT_EQ(copyBound(file.format, file.binary, file.piece), file.bound);
  }
}

// The bytes the test maps now, as /proc gives them.
std::uint64_t mappedNow() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

TEST(ThreadBudget, TheRoomIsWhatTheLimitLeavesAndTheReservationAStackAndAnArena) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  // A tebibyte beyond what is mapped (terabytes of shadow under AddressSanitizer).
  const std::uint64_t beyond = std::uint64_t{1} << 40;
  const std::uint64_t mapped = mappedNow();
  ASSERT_GT(mapped, 0U);
  const rlim_t limit = mapped + beyond;
  ASSERT_TRUE(saved.rlim_max >= limit) << "run the test without ulimit -v";
  rlimit lowered = saved;
  lowered.rlim_cur = limit;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
  const std::optional<std::uint64_t> room = addressSpaceRoom();
  ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
  ASSERT_TRUE(room.has_value());
  // What is mapped is not room; a few MiB may have come and gone between the two readings.
  EXPECT_LE(*room, beyond + 64 * mebibyte);
  EXPECT_GE(*room, beyond - 64 * mebibyte);
  if (saved.rlim_cur == RLIM_INFINITY) {
    EXPECT_FALSE(addressSpaceRoom().has_value());
  }
  const ThreadReservation reservation = threadReservation();
  EXPECT_GT(reservation.stack, 0U);
  EXPECT_EQ(reservation.arena, 64 * mebibyte);
}

}  // namespace
}  // namespace rectmesh::grid
