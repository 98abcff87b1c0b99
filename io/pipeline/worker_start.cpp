/*
 * Keeps two process-wide hooks, one run before a worker starts and one before it formats a block.
 * Each scope object swaps its hook in and restores the one it displaced, so nested scopes must end
 * in reverse order.
 */
#include <rectmesh/io/pipeline/worker_start.hpp>

#include <atomic>

namespace rectmesh::io {

namespace {

std::atomic<WorkerStartCheck> startCheck{nullptr};
std::atomic<WorkerPause> blockPause{nullptr};

}  // namespace

WorkerStartChecked::WorkerStartChecked(WorkerStartCheck check) noexcept
    : previous(startCheck.exchange(check)) {}

WorkerStartChecked::~WorkerStartChecked() { startCheck.store(previous); }

WorkerPaused::WorkerPaused(WorkerPause pause) noexcept : previous(blockPause.exchange(pause)) {}

WorkerPaused::~WorkerPaused() { blockPause.store(previous); }

namespace detail {

void checkWorkerStart() {
  // One load into a local: the pointer tested is the one called, even if the hook changes
  // meanwhile.
  if (const WorkerStartCheck check = startCheck.load(std::memory_order_relaxed)) {
    check();
  }
}

void pauseWorker(std::uint64_t block) {
  if (const WorkerPause pause = blockPause.load(std::memory_order_relaxed)) {
    pause(block);
  }
}

}  // namespace detail

}  // namespace rectmesh::io
