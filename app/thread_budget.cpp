/*
 * Decides how many threads a run, and the formatting of one file, may use. defaultThreads passes
 * the core count, the address space left under the process limit and the cost of one thread to
 * threadsWithin; fileThreads then narrows a budget for files that copyBound picks out.
 */
#include "thread_budget.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <thread>

namespace rectmesh::grid {

namespace {

constexpr std::uint64_t mebibyte = std::uint64_t{1024} * 1024;

// The bytes this process has mapped now, from /proc; 0 when that cannot be read.
std::uint64_t mappedBytes() noexcept {
  try {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    // The first field of statm is the total mapped size, counted in pages.
    if (statm >> pages) {
      return pages * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    }
  } catch (...) {  // NOLINT(bugprone-empty-catch): without the figure the limit alone counts
  }
  return 0;
}

}  // namespace

unsigned threadsWithin(unsigned cores, std::optional<std::uint64_t> room,
                       ThreadReservation reservation) noexcept {
  // hardware_concurrency may give 0, which would put the clamp's upper bound below its lower one.
  const unsigned wanted = std::max(1U, cores);
  const std::uint64_t each = reservation.stack + reservation.arena;
  if (!room || each == 0) {
    return wanted;
  }
  // With 1 GiB of room and 72 MiB a thread, half the room is 512 MiB and 7 threads fit; when none
  // fits, the clamp still gives 1.
  const std::uint64_t fit = *room / 2 / each;
  return static_cast<unsigned>(std::clamp<std::uint64_t>(fit, 1, wanted));
}

std::optional<std::uint64_t> addressSpaceRoom() noexcept {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::nullopt;
  }
  const std::uint64_t mapped = mappedBytes();
  // The values are unsigned, so past the limit a plain difference would wrap to a huge room.
  return limit.rlim_cur > mapped ? limit.rlim_cur - mapped : 0;
}

ThreadReservation threadReservation() noexcept {
  rlimit stack{};
  const bool finite = getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY;
  return {finite ? static_cast<std::uint64_t>(stack.rlim_cur) : 32 * mebibyte, 64 * mebibyte};
}

unsigned defaultThreads() noexcept {
  return threadsWithin(std::thread::hardware_concurrency(), addressSpaceRoom(),
                       threadReservation());
}

unsigned fileThreads(unsigned budget, bool copyBound) noexcept {
  constexpr unsigned writerAndOneWorker = 2;
  const unsigned threads = std::max(1U, budget);
  return copyBound ? std::min(threads, writerAndOneWorker) : threads;
}

bool copyBound(io::Format format, bool binary, bool piece) noexcept {
  return (binary || io::writesNamedFiles(format)) && !piece;
}

}  // namespace rectmesh::grid
