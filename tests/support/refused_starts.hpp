#pragma once

// Worker starts refused on demand: the first few go through, the rest fail as they do when the
// system has no thread to give, which a test cannot make it do at a chosen start.

#include <atomic>
#include <cerrno>
#include <new>
#include <system_error>

#include <rectmesh/io/pipeline/worker_start.hpp>

namespace rectmesh::test {

/// What a refused start throws.
enum class Refusal {
  NoThread,  ///< std::system_error EAGAIN, as std::jthread throws when pthread_create fails
  NoMemory,  ///< std::bad_alloc, as when the thread's state cannot be allocated
};

/// While alive, lets the first allowed worker starts of the process through and refuses every
/// one after them. One at a time, made and gone while no worker is starting.
class RefusedStarts {
 public:
  RefusedStarts(unsigned allowed, Refusal refusal) : checked(check) {
    left.store(allowed);
    how.store(refusal);
    refusals.store(0);
  }
  RefusedStarts(const RefusedStarts&) = delete;
  RefusedStarts(RefusedStarts&&) = delete;
  RefusedStarts& operator=(const RefusedStarts&) = delete;
  RefusedStarts& operator=(RefusedStarts&&) = delete;
  ~RefusedStarts() = default;

  /// The starts refused so far.
  [[nodiscard]] static unsigned refused() noexcept { return refusals.load(); }

 private:
  static void check() {
    unsigned now = left.load();
    while (now > 0 && !left.compare_exchange_weak(now, now - 1)) {
    }
    if (now > 0) {
      return;
    }
    refusals.fetch_add(1);
    if (how.load() == Refusal::NoMemory) {
      throw std::bad_alloc();
    }
    throw std::system_error(EAGAIN, std::generic_category(), "starting a worker");
  }

  static inline std::atomic<unsigned> left{0};
  static inline std::atomic<Refusal> how{Refusal::NoThread};
  static inline std::atomic<unsigned> refusals{0};
  io::WorkerStartChecked checked;
};

}  // namespace rectmesh::test
