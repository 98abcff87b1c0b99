#include <rectmesh/io/pipeline/parallel_tasks.hpp>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <rectmesh/io/pipeline/worker_start.hpp>

namespace rectmesh::io {

namespace {

// The failures so far, the lowest-numbered task's kept; a failure to start a worker (but the
// system's refusal of one) counts as one after every task.
class FirstFailure {
 public:
  void keep(std::size_t task, std::exception_ptr error) noexcept {
    const std::lock_guard lock(mutex);
    if (!failure || task < failedTask) {
      failure = std::move(error);
      failedTask = task;
    }
    failed.store(true, std::memory_order_relaxed);
  }

  [[nodiscard]] bool any() const noexcept { return failed.load(std::memory_order_relaxed); }

  // Called once every worker is joined.
  void rethrow() const {
    if (failure) {
      std::rethrow_exception(failure);
    }
  }

 private:
  std::mutex mutex;
  std::exception_ptr failure;
  std::size_t failedTask = 0;
  std::atomic<bool> failed{false};
};

}  // namespace

void runTasks(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task) {
  if (threads == 0) {
    throw std::invalid_argument("running tasks needs at least one thread");
  }
  const auto workers = static_cast<unsigned>(std::min<std::size_t>(threads, count));
  if (workers <= 1) {
    for (std::size_t index = 0; index < count; ++index) {
      task(index);
    }
    return;
  }
  std::atomic<std::size_t> next{0};
  FirstFailure failures;
  const auto work = [&] {
    for (std::size_t index = next.fetch_add(1); index < count && !failures.any();
         index = next.fetch_add(1)) {
      try {
        task(index);
      } catch (...) {
        failures.keep(index, std::current_exception());
      }
    }
  };
  {
    std::vector<std::jthread> running;
    try {
      running.reserve(workers);
      for (unsigned worker = 0; worker < workers; ++worker) {
        running.push_back(startWorker(work));
      }
    } catch (const std::system_error&) {
      // The system has no more threads to give: the workers that started take every task.
    } catch (...) {
      failures.keep(count, std::current_exception());
    }
    if (running.empty() && !failures.any()) {
      work();  // none started: the caller's thread takes them
    }
  }  // joins
  failures.rethrow();
}

}  // namespace rectmesh::io
