#pragma once

// Internal to the library (not installed): how the block pipeline and runTasks start their
// workers, and the one place where a test can make a start fail as the system does when it has
// no thread to give (a process limit, or no address space left for another stack), or hold a
// worker back between blocks as a scheduler does that takes it off its core.

#include <cstdint>
#include <thread>
#include <utility>

namespace rectmesh::io {

/// Called before each worker start; refuses the start by throwing what a failed start throws
/// (std::system_error).
using WorkerStartCheck = void (*)();

/// Puts check before every worker start of the process while it lives, and the one before back
/// at its end. For tests: no worker may be starting while one is made or goes.
class WorkerStartChecked {
 public:
  explicit WorkerStartChecked(WorkerStartCheck check) noexcept;
  ~WorkerStartChecked();
  WorkerStartChecked(const WorkerStartChecked&) = delete;
  WorkerStartChecked(WorkerStartChecked&&) = delete;
  WorkerStartChecked& operator=(const WorkerStartChecked&) = delete;
  WorkerStartChecked& operator=(WorkerStartChecked&&) = delete;

 private:
  WorkerStartCheck previous;
};

/// Called on a worker of the block pipeline with the block it has taken, before it starts
/// formatting it; whatever it waits for, the worker waits.
using WorkerPause = void (*)(std::uint64_t block);

/// Puts pause before every block a worker of the process starts while it lives, and the one
/// before back at its end. For tests: no pipeline may be running while one is made or goes.
class WorkerPaused {
 public:
  explicit WorkerPaused(WorkerPause pause) noexcept;
  ~WorkerPaused();
  WorkerPaused(const WorkerPaused&) = delete;
  WorkerPaused(WorkerPaused&&) = delete;
  WorkerPaused& operator=(const WorkerPaused&) = delete;
  WorkerPaused& operator=(WorkerPaused&&) = delete;

 private:
  WorkerPause previous;
};

namespace detail {
// Runs the check put in place, if any.
void checkWorkerStart();
// Runs the pause put in place, if any.
void pauseWorker(std::uint64_t block);
}  // namespace detail

/// A std::jthread running work. Throws std::system_error when the system starts no thread, and
/// std::bad_alloc when the thread's state cannot be allocated.
template <typename Work>
[[nodiscard]] std::jthread startWorker(Work&& work) {
  detail::checkWorkerStart();
  return std::jthread(std::forward<Work>(work));
}

}  // namespace rectmesh::io
