// Tasks side by side: each run once, truly at once, every worker joined, the lowest-numbered
// failure reaching the caller; and the pieces of a grid written so, the same bytes as one by one.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <new>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/formats/vtu_writer.hpp>
#include <rectmesh/io/pipeline/parallel_tasks.hpp>
#include <rectmesh/io/sources/structured_partition.hpp>
#include <rectmesh/io/sources/structured_piece.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

#include "refused_starts.hpp"

namespace {

namespace io = rectmesh::io;

struct TaskRun {
  std::size_t count;
  unsigned threads;
};

void PrintTo(const TaskRun& run, std::ostream* out) {
  *out << run.count << " tasks, " << run.threads << " threads";
}

class Tasks : public ::testing::TestWithParam<TaskRun> {};

// Records what a run of tasks did: how often each task ran, on which threads, how many at once.
class TaskRecord {
 public:
  explicit TaskRecord(std::size_t count) : runs(count) {}

  void operator()(std::size_t task) {
    const unsigned now = running.fetch_add(1) + 1;
    unsigned most = mostAtOnce.load();
    while (now > most && !mostAtOnce.compare_exchange_weak(most, now)) {
    }
    {
      const std::lock_guard lock(mutex);
      threadIds.insert(std::this_thread::get_id());
    }
    runs.at(task).fetch_add(1);
    running.fetch_sub(1);
  }

  // Every task ran exactly once.
  void expectEachOnce() const {
    for (std::size_t task = 0; task < runs.size(); ++task) {
      EXPECT_EQ(runs[task].load(), 1) << "task " << task;
    }
  }

  std::vector<std::atomic<int>> runs;
  std::atomic<unsigned> running{0};
  std::atomic<unsigned> mostAtOnce{0};
  std::mutex mutex;
  std::set<std::thread::id> threadIds;
};

TEST_P(Tasks, RunEachOnceOnAtMostTheThreads) {
  const TaskRun& run = GetParam();
  TaskRecord record(run.count);
  io::runTasks(run.count, run.threads, [&](std::size_t task) { record(task); });
  record.expectEachOnce();
  EXPECT_LE(record.mostAtOnce.load(), run.threads);
  // One worker is the caller's own thread: none is started for it.
  if (run.count > 0 && std::min<std::size_t>(run.count, run.threads) == 1) {
    EXPECT_EQ(record.threadIds, std::set<std::thread::id>{std::this_thread::get_id()});
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Tasks,
                         ::testing::Values(TaskRun{0, 1}, TaskRun{0, 4}, TaskRun{1, 4},
                                           TaskRun{5, 1}, TaskRun{5, 3}, TaskRun{3, 16},
                                           TaskRun{200, 8}),
                         [](const ::testing::TestParamInfo<TaskRun>& param) {
                           return std::to_string(param.param.count) + "tasks_" +
                                  std::to_string(param.param.threads) + "threads";
                         });

struct StartsRun {
  std::size_t count;
  unsigned threads;
  unsigned allowed;  // workers the system lets start
};

void PrintTo(const StartsRun& run, std::ostream* out) {
  *out << run.count << " tasks, " << run.threads << " threads, " << run.allowed << " started";
}

class TaskStarts : public ::testing::TestWithParam<StartsRun> {};

// The system refusing a thread is no failure: the workers that started take every task, and the
// caller's thread does when none did.
TEST_P(TaskStarts, LeaveTheTasksToTheWorkersThatStarted) {
  const StartsRun& run = GetParam();
  TaskRecord record(run.count);
  {
    const rectmesh::test::RefusedStarts refused(run.allowed, rectmesh::test::Refusal::NoThread);
    EXPECT_NO_THROW(io::runTasks(run.count, run.threads, [&](std::size_t task) { record(task); }));
    EXPECT_EQ(refused.refused(), 1U) << "the refusal was not met, or starts went on after it";
  }
  record.expectEachOnce();
  if (run.allowed == 0) {
    EXPECT_EQ(record.threadIds, std::set<std::thread::id>{std::this_thread::get_id()});
  } else {
    EXPECT_FALSE(record.threadIds.contains(std::this_thread::get_id()));
    EXPECT_LE(record.threadIds.size(), run.allowed);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, TaskStarts,
                         ::testing::Values(StartsRun{6, 4, 0}, StartsRun{6, 4, 1},
                                           StartsRun{6, 4, 3}, StartsRun{2, 2, 1},
                                           StartsRun{200, 8, 2}),
                         [](const ::testing::TestParamInfo<StartsRun>& param) {
                           return std::to_string(param.param.count) + "tasks_" +
                                  std::to_string(param.param.threads) + "threads_" +
                                  std::to_string(param.param.allowed) + "started";
                         });

// A start that fails for want of memory is a failure like a task's: the tasks already running
// end, and it reaches the caller; with no worker started no task runs.
TEST(ParallelTasks, AStartWithoutMemoryReachesTheCaller) {
  for (const unsigned allowed : {0U, 2U}) {
    TaskRecord record(50);
    {
      const rectmesh::test::RefusedStarts refused(allowed, rectmesh::test::Refusal::NoMemory);
      EXPECT_THROW(io::runTasks(50, 4, [&](std::size_t task) { record(task); }), std::bad_alloc)
          << allowed << " started";
    }
    EXPECT_EQ(record.running.load(), 0U) << allowed << " started";
    for (std::size_t task = 0; task < record.runs.size(); ++task) {
      EXPECT_LE(record.runs[task].load(), allowed == 0 ? 0 : 1) << "task " << task;
    }
    EXPECT_FALSE(record.threadIds.contains(std::this_thread::get_id()));
  }
}

// Waits until `wanted` tasks have arrived, or gives up half a minute after it was made: tasks
// that could not all run at once would never all get there.
class Gate {
 public:
  explicit Gate(std::size_t wanted) : expected(wanted) {}

  bool arriveAndWait() {
    std::unique_lock lock(mutex);
    ++arrived;
    opened.notify_all();
    return opened.wait_until(lock, deadline, [&] { return arrived >= expected; });
  }

 private:
  std::mutex mutex;
  std::condition_variable opened;
  std::size_t arrived = 0;
  std::size_t expected;
  std::chrono::steady_clock::time_point deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(30);
};

TEST(ParallelTasks, RunSideBySide) {
  Gate gate(6);
  std::atomic<int> passed{0};
  io::runTasks(6, 6, [&](std::size_t /*task*/) {
    if (gate.arriveAndWait()) {
      passed.fetch_add(1);
    }
  });
  EXPECT_EQ(passed.load(), 6) << "the tasks did not all run at once";
}

// Told when the thread that set it ends, after the work it did (and a failure it kept) is over.
struct AtThreadExit {
  std::function<void()> call;
  AtThreadExit() = default;
  AtThreadExit(const AtThreadExit&) = delete;
  AtThreadExit& operator=(const AtThreadExit&) = delete;
  AtThreadExit(AtThreadExit&&) = delete;
  AtThreadExit& operator=(AtThreadExit&&) = delete;
  ~AtThreadExit() {
    if (call) {
      call();
    }
  }
};

thread_local AtThreadExit atThreadExit;

// Task 5 fails first and its worker ends; task 2, running beside it, fails only then: the caller
// gets task 2's failure, not the first.
TEST(ParallelTasks, TheLowestNumberedFailureReachesTheCaller) {
  Gate gate(8);
  std::mutex mutex;
  std::condition_variable ended;
  bool fiveEnded = false;
  try {
    io::runTasks(8, 8, [&](std::size_t task) {
      ASSERT_TRUE(gate.arriveAndWait());
      if (task == 5) {
        atThreadExit.call = [&] {
          {
            const std::lock_guard lock(mutex);
            fiveEnded = true;
          }
          ended.notify_all();
        };
        throw std::runtime_error("task 5");
      }
      if (task == 2) {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(ended.wait_for(lock, std::chrono::minutes(1), [&] { return fiveEnded; }));
        throw std::logic_error("task 2");
      }
    });
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::logic_error& error) {
    EXPECT_STREQ(error.what(), "task 2");
  }
}

// Whatever fails, no task is still running once the call is left, and on one thread none after
// the failing one starts.
TEST(ParallelTasks, EndEveryTaskBeforeTheCallerGoesOn) {
  for (const unsigned threads : {1U, 2U, 7U}) {
    std::atomic<int> running{0};
    std::atomic<std::size_t> started{0};
    EXPECT_THROW(io::runTasks(500, threads,
                              [&](std::size_t task) {
                                running.fetch_add(1);
                                started.fetch_add(1);
                                volatile std::size_t work = 0;
                                for (std::size_t k = 0; k < 10000; ++k) {
                                  work = work + k;
                                }
                                running.fetch_sub(1);
                                if (task == 20) {
                                  throw std::runtime_error("task 20");
                                }
                              }),
                 std::runtime_error)
        << threads << " threads";
    EXPECT_EQ(running.load(), 0) << threads << " threads";
    // One thread stops at the failure exactly; on several, how many tasks others claim before
    // they see it depends on the scheduler (a loaded machine may let them run all 500).
    if (threads == 1) {
      EXPECT_EQ(started.load(), 21U);
    }
  }
  EXPECT_THROW(io::runTasks(3, 0, [](std::size_t /*task*/) {}), std::invalid_argument);
}

std::string pieceFile(const rectmesh::StructuredGrid& grid,
                      const io::StructuredPartition<2>& partition, std::size_t piece, bool binary,
                      unsigned threads) {
  std::ostringstream out;
  io::StreamSink sink(out, "test");
  const io::StructuredPiece<2> source(grid, partition.block(static_cast<std::int64_t>(piece)));
  io::writeVtu(sink, source, {.binary = binary, .progress = {}, .threads = threads});
  return std::move(out).str();
}

// Pieces large enough for many blocks each, written at once, each by a pipeline of its own:
// every one is the file written alone on one thread.
TEST(ParallelTasks, WritePiecesSideBySideAsOneByOne) {
  const rectmesh::StructuredGrid grid(rectmesh::AxisOrder::Columns,
                                      rectmesh::AxisLines::graded(400, 0.0, 4.0, 1.01),
                                      rectmesh::AxisLines::uniform(300, -1.0, 2.0));
  const io::StructuredPartition<2> partition({400, 300}, 6);
  for (const bool binary : {false, true}) {
    std::vector<std::string> alone;
    for (std::size_t piece = 0; piece < 6; ++piece) {
      alone.push_back(pieceFile(grid, partition, piece, binary, 1));
    }
    EXPECT_GT(alone[0].size(), std::size_t{1} << 20U);
    std::vector<std::string> together(6);
    io::runTasks(6, 6, [&](std::size_t piece) {
      together[piece] = pieceFile(grid, partition, piece, binary, 2);
    });
    for (std::size_t piece = 0; piece < 6; ++piece) {
      EXPECT_TRUE(together[piece] == alone[piece])
          << "piece " << piece << (binary ? " binary" : "");
    }
  }
}

}  // namespace
