#include "thread_budget.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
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

TEST(ThreadBudget, TheRoomIsWhatTheLimitLeavesAndTheReservationAStackAndAnArena) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  const rlim_t limit = std::uint64_t{1} << 40;  // far above what the test maps
  ASSERT_TRUE(saved.rlim_max >= limit) << "run the test without ulimit -v";
  rlimit lowered = saved;
  lowered.rlim_cur = limit;
  ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
  const std::optional<std::uint64_t> room = addressSpaceRoom();
  ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
  ASSERT_TRUE(room.has_value());
  EXPECT_LT(*room, limit);  // what is mapped now is not room
  EXPECT_GT(*room, limit - std::uint64_t{64} * 1024 * mebibyte);
  if (saved.rlim_cur == RLIM_INFINITY) {
    EXPECT_FALSE(addressSpaceRoom().has_value());
  }
  const ThreadReservation reservation = threadReservation();
  EXPECT_GT(reservation.stack, 0U);
  EXPECT_EQ(reservation.arena, 64 * mebibyte);
}

}  // namespace
}  // namespace rectmesh::grid
