#include <rectmesh/io/pipeline/worker_start.hpp>

#include <atomic>

namespace rectmesh::io {

namespace {

std::atomic<WorkerStartCheck> startCheck{nullptr};

}  // namespace

WorkerStartChecked::WorkerStartChecked(WorkerStartCheck check) noexcept
    : previous(startCheck.exchange(check)) {}

WorkerStartChecked::~WorkerStartChecked() { startCheck.store(previous); }

namespace detail {

void checkWorkerStart() {
  if (const WorkerStartCheck check = startCheck.load(std::memory_order_relaxed)) {
    check();
  }
}

}  // namespace detail

}  // namespace rectmesh::io
