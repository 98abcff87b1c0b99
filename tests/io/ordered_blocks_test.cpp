#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/pipeline/block_buffer.hpp>
#include <rectmesh/io/pipeline/block_plan.hpp>
#include <rectmesh/io/pipeline/ordered_blocks.hpp>
#include <rectmesh/io/pipeline/worker_start.hpp>

#include "discarding_sink.hpp"
#include "process_threads.hpp"
#include "refused_starts.hpp"

namespace {

namespace io = rectmesh::io;
using std::chrono::microseconds;

using rectmesh::test::processThreads;

// Threads other than the test's that have run a format call and not yet ended: a thread_local's
// destructor runs as its thread ends, before a join of it returns.
std::atomic<int> liveWorkers{0};
// Set in SetUp before the tested call starts any worker, so workers can read it without a lock.
std::thread::id testThread;

// Ties liveWorkers to a thread's lifetime. Copies and moves are deleted because a second object
// would subtract from the count without having added to it.
struct WorkerPresence {
  WorkerPresence() noexcept { ++liveWorkers; }
  ~WorkerPresence() { --liveWorkers; }
  WorkerPresence(const WorkerPresence&) = delete;
  WorkerPresence& operator=(const WorkerPresence&) = delete;
  WorkerPresence(WorkerPresence&&) = delete;
  WorkerPresence& operator=(WorkerPresence&&) = delete;
};

void noteWorker() {
  if (std::this_thread::get_id() != testThread) {
    // Constructed the first time a thread passes here and left alone on later calls, so a worker
    // counts once however many blocks it formats.
    thread_local const WorkerPresence presence;
  }
}

// Block index's text: its number, then numbers whose count changes from block to block, so that
// a block out of place, twice or cut short changes what the sink gets.
void formatBlock(std::uint64_t index, io::BlockBuffer& buffer) {
  buffer.text("block ");
  buffer.integer(index);
  buffer.character(':');
  // Block 0 has no numbers after its colon, block 1 has 7919 mod 97 = 62, and block 2 has 124 mod
  // 97 = 27.
  const std::uint64_t length = (index * 7919U) % 97U;
  for (std::uint64_t j = 0; j < length; ++j) {
    buffer.character(' ');
    // Eighths are exact in binary, so the texts stay short: block 1 goes 1, 1.125, 1.25 and so on.
    buffer.shortest(static_cast<double>(index) + static_cast<double>(j) / 8.0);
  }
  buffer.character('\n');
}

std::string blockText(std::uint64_t index) {
  io::BlockBuffer buffer;
  formatBlock(index, buffer);
  // The bytes are copied out before the local buffer is destroyed.
  return {buffer.bytes().begin(), buffer.bytes().end()};
}

// Blocks 0 to count - 1, each formatted on its own.
std::vector<std::string> expectedBlocks(std::uint64_t count) {
  std::vector<std::string> blocks;
  for (std::uint64_t index = 0; index < count; ++index) {
    blocks.push_back(blockText(index));
  }
  return blocks;
}

// Like BlockFailure below, it has no std::exception base, so only a handler for this very type
// shows that it arrived unchanged.
struct SinkFailure {
  std::size_t write;  // the write (from 1) that failed
};

// Keeps every block it is given, and the thread each came on; throws SinkFailure at its
// failingWrite-th write when asked to.
class RecordingSink : public io::BlockSink {
 public:
  explicit RecordingSink(std::optional<std::size_t> failingWrite = {},
                         microseconds delay = microseconds{0})
      : failAt(failingWrite), writeDelay(delay) {}

  void write(std::span<const char> block) override {
    // Counted before the throw, so calls includes the failing write while blocks does not.
    ++calls;
    allOnTestThread = allOnTestThread && std::this_thread::get_id() == testThread;
    if (failAt && calls == *failAt) {
      throw SinkFailure{calls};
    }
    if (writeDelay.count() > 0) {
      std::this_thread::sleep_for(writeDelay);
    }
    blocks.emplace_back(block.begin(), block.end());
    // Published only once the block is stored. Format calls on other threads read this counter and
    // never the vector, which is being changed here without a lock.
    blocksWritten.store(blocks.size());
  }

  void finish() override { finished = true; }

  std::vector<std::string> blocks;
  std::atomic<std::size_t> blocksWritten{0};  // read by format calls on other threads
  std::size_t calls = 0;
  bool allOnTestThread = true;
  bool finished = false;
  const std::optional<std::size_t> failAt;
  const microseconds writeDelay;
};

// The blocks at most ahead of the last one written: two a thread, and 8 for few threads.
std::uint64_t blocksInFlight(unsigned threads) {
  return std::max<std::uint64_t>(std::uint64_t{2} * threads, 8);
}

// Wraps formatBlock with checks of where and when each call runs, and with small waits that vary
// from block to block, so that workers finish out of order.
class WatchedFormat {
 public:
  // The sink is held by reference and must outlive this object. threadCount has to equal the count
  // given to writeOrderedBlocks, as the bound on running ahead is computed from it.
  WatchedFormat(const RecordingSink& recordingSink, unsigned threadCount)
      : sink(recordingSink), threads(threadCount) {}

  void operator()(std::uint64_t index, io::BlockBuffer& buffer) {
    noteWorker();
    const int running = ++formatting;
    int highest = mostAtOnce.load();
    while (running > highest && !mostAtOnce.compare_exchange_weak(highest, running)) {
    }
    const std::uint64_t written = sink.blocksWritten.load();
    if (index >= written + blocksInFlight(threads)) {
      tooFarAhead = true;
    }
    std::uint64_t ahead = mostAhead.load();
    while (index - written > ahead && !mostAhead.compare_exchange_weak(ahead, index - written)) {
    }
    {
      const std::lock_guard lock(mutex);
      threadIds.insert(std::this_thread::get_id());
    }
    if (!buffer.bytes().empty()) {
      handedNonEmptyBuffer = true;
    }
    std::this_thread::sleep_for(microseconds{(index * 37U) % 3U * 30U});
    formatBlock(index, buffer);
    --formatting;
  }

  std::atomic<int> formatting{0};
  std::atomic<int> mostAtOnce{0};
  std::atomic<std::uint64_t> mostAhead{0};
  std::atomic<bool> tooFarAhead{false};
  std::atomic<bool> handedNonEmptyBuffer{false};
  std::mutex mutex;
  std::set<std::thread::id> threadIds;
  const RecordingSink& sink;
  const unsigned threads;
};

class OrderedBlocksTest : public testing::Test {
 protected:
  void SetUp() override {
    testThread = std::this_thread::get_id();
    // A first run of threads, so that a thread a runtime starts along with the first one
    // (ThreadSanitizer's) is in the baseline; then the count once the run's threads are reaped.
    rectmesh::bench::DiscardingSink warmUp;
    io::writeOrderedBlocks(warmUp, 4, formatBlock, {.threads = 2, .progress = {}});
    baselineThreads = processThreads();
    for (int steady = 0; steady < 5; ++steady) {
      std::this_thread::sleep_for(std::chrono::milliseconds{2});
      const int now = processThreads();
      if (now != baselineThreads) {
        baselineThreads = now;
        steady = 0;
      }
    }
  }

  // Every worker has ended: none is left running or detached.
  void expectAllJoined(const WatchedFormat& format) const {
    EXPECT_EQ(liveWorkers.load(), 0);
    EXPECT_EQ(format.formatting.load(), 0);
    EXPECT_TRUE(rectmesh::test::threadsBackTo(baselineThreads))
        << rectmesh::test::processThreads() << " threads, " << baselineThreads << " before";
  }

 private:
  int baselineThreads = 0;
};

// Block counts chosen around the thread count, where some workers get no block or exactly one.
enum class Count { None, One, ThreadsLessOne, Threads, Many };

struct OrderCase {
  unsigned threads;
  Count count;
};

std::uint64_t blockCount(const OrderCase& c) {
  switch (c.count) {
    case Count::None:
      return 0;
    case Count::One:
      return 1;
    case Count::ThreadsLessOne:
      // With one thread this is 0, the same as None; the repeated case does no harm. Thread counts
      // in the table start at 1, so the subtraction does not wrap.
      return c.threads - 1U;
    case Count::Threads:
      return c.threads;
    case Count::Many:
      break;
  }
  return 500;
}

void PrintTo(const OrderCase& c, std::ostream* out) {
  *out << c.threads << " threads, " << blockCount(c) << " blocks";
}

// Five thread counts times five block counts, 25 cases in all.
std::vector<OrderCase> orderCases() {
  std::vector<OrderCase> cases;
  for (const unsigned threads : {1U, 2U, 3U, 8U, 16U}) {
    for (const Count count :
         {Count::None, Count::One, Count::ThreadsLessOne, Count::Threads, Count::Many}) {
      cases.push_back({threads, count});
    }
  }
  return cases;
}

class OrderedBlocksOrder : public OrderedBlocksTest,
                           public testing::WithParamInterface<OrderCase> {};

TEST_P(OrderedBlocksOrder, SinkGetsTheBlocksOfOneThreadInOrder) {
  const unsigned threads = GetParam().threads;
  const std::uint64_t count = blockCount(GetParam());
  RecordingSink sink;
  WatchedFormat format(sink, threads);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
  bool reportsOnTestThread = true;
  bool reportsAfterTheirBlock = true;
  const io::Progress progress = [&](std::uint64_t done, std::uint64_t total) {
    reports.emplace_back(done, total);
    reportsOnTestThread = reportsOnTestThread && std::this_thread::get_id() == testThread;
    reportsAfterTheirBlock = reportsAfterTheirBlock && sink.blocks.size() == done;
  };

  io::writeOrderedBlocks(
      sink, count, [&](std::uint64_t index, io::BlockBuffer& buffer) { format(index, buffer); },
      {.threads = threads, .progress = progress});

  EXPECT_EQ(sink.blocks, expectedBlocks(count));
  EXPECT_TRUE(sink.allOnTestThread);
  EXPECT_FALSE(sink.finished) << "the caller finishes the sink";
  EXPECT_FALSE(format.handedNonEmptyBuffer);
  EXPECT_FALSE(format.tooFarAhead) << "a block was formatted beyond the blocks in flight";
  EXPECT_LE(format.mostAtOnce.load(), static_cast<int>(threads));
  if (count == 0) {
    EXPECT_TRUE(format.threadIds.empty());
  } else if (threads == 1 || count == 1) {
    EXPECT_EQ(format.threadIds, std::set<std::thread::id>{testThread});
  } else {
    // The caller's thread is one of the threads, formatting what no worker has started.
    EXPECT_LE(format.threadIds.size(), std::min<std::uint64_t>(threads, count));
  }

  std::vector<std::pair<std::uint64_t, std::uint64_t>> expectedReports;
  for (std::uint64_t done = 1; done <= count; ++done) {
    expectedReports.emplace_back(done, count);
  }
  if (count == 0) {
    expectedReports.emplace_back(0, 0);
  }
  EXPECT_EQ(reports, expectedReports);
  EXPECT_TRUE(reportsOnTestThread);
  EXPECT_TRUE(reportsAfterTheirBlock);
  expectAllJoined(format);
}

INSTANTIATE_TEST_SUITE_P(Table, OrderedBlocksOrder, testing::ValuesIn(orderCases()));

TEST_F(OrderedBlocksTest, SlowSinkHoldsTheWorkersBackAtTwoBlocksEachAndEightInAll) {
  for (const unsigned threads : {2U, 8U}) {
    RecordingSink sink({}, microseconds{300});
    WatchedFormat format(sink, threads);
    io::writeOrderedBlocks(
        sink, 300, [&](std::uint64_t index, io::BlockBuffer& buffer) { format(index, buffer); },
        {.threads = threads, .progress = {}});
    EXPECT_EQ(sink.blocks, expectedBlocks(300)) << threads << " threads";
    EXPECT_FALSE(format.tooFarAhead) << threads << " threads";
    // The workers do run ahead of the sink, up to the bound: for two threads, beyond two blocks
    // each.
    EXPECT_GT(format.mostAhead.load(), std::max(threads, 4U)) << threads << " threads";
    expectAllJoined(format);
  }
}

// Workers held back between taking a block and starting it, as a scheduler holds a thread it
// has taken off its core: one worker at its first block until the writing is done (or, should
// the writer wait for that block, until a deadline long past any run), or every worker a moment
// before each block.
enum class Stall { OneWorkerUntilDone, EveryWorkerEachBlock };

struct StallCase {
  unsigned threads;
  Stall stall;
};

void PrintTo(const StallCase& c, std::ostream* out) {
  *out << c.threads << " threads, "
       << (c.stall == Stall::OneWorkerUntilDone ? "one worker stalled" : "every worker pausing");
}

class StalledWorkers {
 public:
  explicit StalledWorkers(Stall stall)
      : paused(stall == Stall::OneWorkerUntilDone ? untilDone : brief) {
    const std::lock_guard lock(mutex);
    done = false;
    stalledBlock.store(none);
  }
  StalledWorkers(const StalledWorkers&) = delete;
  StalledWorkers(StalledWorkers&&) = delete;
  StalledWorkers& operator=(const StalledWorkers&) = delete;
  StalledWorkers& operator=(StalledWorkers&&) = delete;
  ~StalledWorkers() = default;

  // Lets the stalled worker go on.
  static void release() {
    {
      const std::lock_guard lock(mutex);
      done = true;
    }
    released.notify_all();
  }

  // The block the stalled worker had taken, or none.
  static std::uint64_t stalled() noexcept { return stalledBlock.load(); }

  static constexpr std::uint64_t none = ~std::uint64_t{0};

 private:
  static void untilDone(std::uint64_t block) {
    std::uint64_t expected = none;
    if (!stalledBlock.compare_exchange_strong(expected, block)) {
      return;  // another worker is the stalled one
    }
    std::unique_lock lock(mutex);
    released.wait_for(lock, std::chrono::seconds{30}, [] { return done; });
  }

  static void brief(std::uint64_t /*block*/) { std::this_thread::sleep_for(microseconds{200}); }

  static inline std::mutex mutex;
  static inline std::condition_variable released;
  static inline bool done = false;
  static inline std::atomic<std::uint64_t> stalledBlock{none};
  io::WorkerPaused paused;
};

class OrderedBlocksStall : public OrderedBlocksTest,
                           public testing::WithParamInterface<StallCase> {};

// A block no worker has started is the writer's to format: a stalled worker holds up nothing,
// and every block is formatted once, into the same bytes.
TEST_P(OrderedBlocksStall, TheWriterFormatsWhatNoWorkerHasStarted) {
  const unsigned threads = GetParam().threads;
  constexpr std::uint64_t count = 300;
  RecordingSink sink;
  WatchedFormat format(sink, threads);
  std::vector<std::atomic<int>> formatted(count);
  std::set<std::uint64_t> byTheWriter;
  {
    const StalledWorkers stalled(GetParam().stall);
    io::writeOrderedBlocks(
        sink, count,
        [&](std::uint64_t index, io::BlockBuffer& buffer) {
          ++formatted[index];
          if (std::this_thread::get_id() == testThread) {
            byTheWriter.insert(index);
          }
          format(index, buffer);
        },
        {.threads = threads, .progress = [&](std::uint64_t done, std::uint64_t total) {
           if (done == total) {
             StalledWorkers::release();
           }
         }});
    if (GetParam().stall == Stall::OneWorkerUntilDone) {
      const std::uint64_t block = StalledWorkers::stalled();
      ASSERT_NE(block, StalledWorkers::none) << "no worker met the pause";
      EXPECT_TRUE(byTheWriter.contains(block))
          << "block " << block << ", whose worker stalled before starting it, was not the writer's";
      if (threads == 2) {
        EXPECT_EQ(byTheWriter.size(), count) << "the one worker stalled: the writer formats all";
      }
    } else {
      EXPECT_FALSE(byTheWriter.empty()) << "the writer waited for every pausing worker";
    }
  }
  EXPECT_EQ(sink.blocks, expectedBlocks(count));
  for (std::uint64_t index = 0; index < count; ++index) {
    EXPECT_EQ(formatted[index].load(), 1) << "block " << index;
  }
  EXPECT_FALSE(format.tooFarAhead);
  EXPECT_LE(format.mostAtOnce.load(), static_cast<int>(threads));
  expectAllJoined(format);
}

INSTANTIATE_TEST_SUITE_P(Table, OrderedBlocksStall,
                         testing::Values(StallCase{2, Stall::OneWorkerUntilDone},
                                         StallCase{3, Stall::OneWorkerUntilDone},
                                         StallCase{16, Stall::OneWorkerUntilDone},
                                         StallCase{2, Stall::EveryWorkerEachBlock},
                                         StallCase{8, Stall::EveryWorkerEachBlock}));

// Not derived from std::exception: an exception wrapped or replaced on its way would not be caught
// as this.
struct BlockFailure {
  // Holds the number of the report instead when the progress callback throws it.
  std::uint64_t index;
};

enum class Where { First, Middle, Last };

struct FailureCase {
  unsigned threads;
  Where where;
};

constexpr std::uint64_t failureBlocks = 200;

// Of 200 blocks, the failing one is 0, 100 or 199.
std::uint64_t failingIndex(Where where) {
  switch (where) {
    case Where::First:
      return 0;
    case Where::Middle:
      return failureBlocks / 2;
    case Where::Last:
      break;
  }
  return failureBlocks - 1;
}

void PrintTo(const FailureCase& c, std::ostream* out) {
  *out << c.threads << " threads, at block " << failingIndex(c.where);
}

std::vector<FailureCase> failureCases() {
  std::vector<FailureCase> cases;
  for (const unsigned threads : {1U, 2U, 3U, 8U, 16U}) {
    for (const Where where : {Where::First, Where::Middle, Where::Last}) {
      cases.push_back({threads, where});
    }
  }
  return cases;
}

class OrderedBlocksFailure : public OrderedBlocksTest,
                             public testing::WithParamInterface<FailureCase> {};

// What the sink got is blocks 0 to j - 1 exactly as formatted, with j <= limit; returns j.
std::size_t expectPrefix(const RecordingSink& sink, std::uint64_t limit) {
  EXPECT_LE(sink.blocks.size(), limit);
  // Taking the smaller size keeps expected no longer than sink.blocks, which std::equal needs
  // because it is given no end for the second range.
  const std::vector<std::string> expected = expectedBlocks(std::min(sink.blocks.size(), limit));
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), sink.blocks.begin()))
      << "the blocks written are not the first ones in order";
  return sink.blocks.size();
}

TEST_P(OrderedBlocksFailure, FormatThrowingStopsEverythingAndReachesTheCaller) {
  const unsigned threads = GetParam().threads;
  const std::uint64_t failing = failingIndex(GetParam().where);
  RecordingSink sink;
  WatchedFormat format(sink, threads);
  std::atomic<int> callsAfterFailure{0};
  std::atomic<bool> failed{false};
  try {
    io::writeOrderedBlocks(sink, failureBlocks,
                           [&](std::uint64_t index, io::BlockBuffer& buffer) {
                             // Tested before the failing block sets the flag, so the failing call
                             // does not count itself.
                             if (failed) {
                               ++callsAfterFailure;
                             }
                             if (index == failing) {
                               failed = true;
                               // Thrown before format is entered, which leaves its count of
                               // running calls balanced.
                               throw BlockFailure{index};
                             }
                             format(index, buffer);
                           },
                           {.threads = threads, .progress = {}});
    ADD_FAILURE() << "no exception reached the caller";
  } catch (const BlockFailure& failure) {
    EXPECT_EQ(failure.index, failing);
  }
  // With several workers, earlier blocks may be formatted but not yet written when the failure
  // stops the run, so any prefix up to the failing block is accepted.
  const std::size_t written = expectPrefix(sink, failing);
  // One thread writes each block before it formats the next, so everything before the failing
  // block has arrived and nothing is formatted after it.
  if (threads == 1) {
    EXPECT_EQ(written, failing);
    EXPECT_EQ(callsAfterFailure.load(), 0);
  }
  // Workers busy when the failure came may finish their block; none starts many more.
  EXPECT_LE(callsAfterFailure.load(), static_cast<int>(2 * threads));
  expectAllJoined(format);
}

TEST_P(OrderedBlocksFailure, SinkThrowingIsItsLastCall) {
  const unsigned threads = GetParam().threads;
  // Writes are numbered from 1 and blocks from 0, so the write of block 100 is number 101.
  const std::size_t failingWrite = failingIndex(GetParam().where) + 1;
  RecordingSink sink(failingWrite);
  WatchedFormat format(sink, threads);
  try {
    io::writeOrderedBlocks(
        sink, failureBlocks,
        [&](std::uint64_t index, io::BlockBuffer& buffer) { format(index, buffer); },
        {.threads = threads, .progress = {}});
    ADD_FAILURE() << "no exception reached the caller";
  } catch (const SinkFailure& failure) {
    EXPECT_EQ(failure.write, failingWrite);
  }
  // The failing write is the last one: the sink is not called again, not even for blocks already
  // formatted.
  EXPECT_EQ(sink.calls, failingWrite);
  // The failing write throws before it stores its block, which leaves one block fewer than calls.
  EXPECT_EQ(sink.blocks, expectedBlocks(failingWrite - 1));
  expectAllJoined(format);
}

TEST_P(OrderedBlocksFailure, ProgressThrowingStopsTheWrites) {
  const unsigned threads = GetParam().threads;
  const std::uint64_t failingReport = failingIndex(GetParam().where) + 1;
  RecordingSink sink;
  WatchedFormat format(sink, threads);
  try {
    io::writeOrderedBlocks(
        sink, failureBlocks,
        [&](std::uint64_t index, io::BlockBuffer& buffer) { format(index, buffer); },
        {.threads = threads, .progress = [&](std::uint64_t done, std::uint64_t /*total*/) {
           if (done == failingReport) {
             throw BlockFailure{done};
           }
         }});
    ADD_FAILURE() << "no exception reached the caller";
  } catch (const BlockFailure& failure) {
    EXPECT_EQ(failure.index, failingReport);
  }
  // A report follows its block's write, so that block is kept: failing at report 101 leaves 101
  // blocks, where a failing write 101 leaves 100. At report 200 all blocks are written and the
  // exception must still arrive.
  EXPECT_EQ(sink.blocks, expectedBlocks(failingReport));
  expectAllJoined(format);
}

INSTANTIATE_TEST_SUITE_P(Table, OrderedBlocksFailure, testing::ValuesIn(failureCases()));

TEST_F(OrderedBlocksTest, OutOfMemoryInAWorkerReachesTheCaller) {
  RecordingSink sink;
  WatchedFormat format(sink, 8);
  EXPECT_THROW(io::writeOrderedBlocks(sink, 100,
                                      [&](std::uint64_t index, io::BlockBuffer& buffer) {
                                        if (index == 37) {
                                          // Stands in for an allocation that fails while a block
                                          // is formatted; the caller must receive the same type.
                                          throw std::bad_alloc();
                                        }
                                        format(index, buffer);
                                      },
                                      {.threads = 8, .progress = {}}),
               std::bad_alloc);
  expectPrefix(sink, 37);
  expectAllJoined(format);
}

TEST_F(OrderedBlocksTest, OfManyFailingWorkersOneExceptionReachesTheCaller) {
  constexpr std::uint64_t firstFailing = 20;
  // At least two threads are needed for several failures to be under way at once.
  for (const unsigned threads : {2U, 16U}) {
    RecordingSink sink;
    WatchedFormat format(sink, threads);
    try {
      io::writeOrderedBlocks(sink, 1000,
                             [&](std::uint64_t index, io::BlockBuffer& buffer) {
                               // The block is formatted before the throw, so workers have spent
                               // different times on their blocks and the formatting count is back
                               // down.
                               format(index, buffer);
                               if (index >= firstFailing) {
                                 throw BlockFailure{index};
                               }
                             },
                             {.threads = threads, .progress = {}});
      ADD_FAILURE() << "no exception reached the caller";
    } catch (const BlockFailure& failure) {
      // Which of the failures arrives depends on timing, so only its lower bound is checked.
      EXPECT_GE(failure.index, firstFailing);
    }
    expectPrefix(sink, firstFailing);
    expectAllJoined(format);
  }
}

struct StartsCase {
  unsigned threads;
  unsigned allowed;  // workers the system lets start
};

void PrintTo(const StartsCase& c, std::ostream* out) {
  *out << c.threads << " threads, " << c.allowed << " started";
}

class OrderedBlocksStarts : public OrderedBlocksTest,
                            public testing::WithParamInterface<StartsCase> {};

// A thread the system refuses is done without: the workers that started format every block, or
// the caller's thread does when none did, and the sink gets the same blocks in order.
TEST_P(OrderedBlocksStarts, WorkersThatStartedWriteTheSameBlocks) {
  const unsigned threads = GetParam().threads;
  const unsigned allowed = GetParam().allowed;
  constexpr std::uint64_t count = 300;
  RecordingSink sink;
  WatchedFormat format(sink, threads);
  std::uint64_t reported = 0;
  bool reportsInOrder = true;
  {
    const rectmesh::test::RefusedStarts refused(allowed, rectmesh::test::Refusal::NoThread);
    EXPECT_NO_THROW(io::writeOrderedBlocks(
        sink, count, [&](std::uint64_t index, io::BlockBuffer& buffer) { format(index, buffer); },
        {.threads = threads, .progress = [&](std::uint64_t done, std::uint64_t total) {
           reportsInOrder = reportsInOrder && done == reported + 1 && total == count &&
                            sink.blocks.size() == done;
           reported = done;
         }}));
    EXPECT_EQ(refused.refused(), 1U) << "the refusal was not met, or starts went on after it";
  }
  EXPECT_EQ(sink.blocks, expectedBlocks(count));
  EXPECT_TRUE(sink.allOnTestThread);
  EXPECT_EQ(reported, count);
  EXPECT_TRUE(reportsInOrder);
  EXPECT_FALSE(format.tooFarAhead);
  if (allowed == 0) {
    EXPECT_EQ(format.threadIds, std::set<std::thread::id>{testThread});
  } else {
    EXPECT_LE(format.threadIds.size(), allowed + 1) << "the workers that started and the caller's";
  }
  expectAllJoined(format);
}

// T threads start T - 1 workers: the caller's thread is the T-th.
INSTANTIATE_TEST_SUITE_P(Table, OrderedBlocksStarts,
                         testing::Values(StartsCase{2, 0}, StartsCase{3, 1}, StartsCase{4, 2},
                                         StartsCase{8, 0}, StartsCase{8, 1}, StartsCase{16, 5}));

// A start that fails for want of memory is a failure like a worker's: it reaches the caller with
// every worker that started joined, and nothing is written when none started.
TEST_F(OrderedBlocksTest, AStartWithoutMemoryReachesTheCaller) {
  for (const unsigned allowed : {0U, 3U}) {
    RecordingSink sink;
    WatchedFormat format(sink, 8);
    {
      const rectmesh::test::RefusedStarts refused(allowed, rectmesh::test::Refusal::NoMemory);
      EXPECT_THROW(io::writeOrderedBlocks(
                       sink, 200,
                       [&](std::uint64_t index, io::BlockBuffer& buffer) { format(index, buffer); },
                       {.threads = 8, .progress = {}}),
                   std::bad_alloc)
          << allowed << " started";
    }
    expectPrefix(sink, 200);
    if (allowed == 0) {
      EXPECT_EQ(sink.calls, 0U);
      EXPECT_TRUE(format.threadIds.empty());
    }
    expectAllJoined(format);
  }
}

TEST_F(OrderedBlocksTest, NoThreadsIsRefused) {
  RecordingSink sink;
  EXPECT_THROW(io::writeOrderedBlocks(sink, 3, formatBlock, {.threads = 0, .progress = {}}),
               std::invalid_argument);
  // The refusal has to come before anything reaches the sink.
  EXPECT_EQ(sink.calls, 0U);
}

// A block holds at least one item: a plan of blocks of none is refused, even for no items, and
// the plan stays as it was.
TEST(BlockPlan, BlocksOfNoItemsAreRefused) {
  io::BlockPlan plan;
  plan.text("head");
  plan.items(10, 4,
             [](std::uint64_t /*first*/, std::uint64_t /*count*/, io::BlockBuffer& /*buffer*/) {});
  for (const std::uint64_t count : {std::uint64_t{0}, std::uint64_t{10}}) {
    try {
      plan.items(
          count, 0,
          [](std::uint64_t /*first*/, std::uint64_t /*count*/, io::BlockBuffer& /*buffer*/) {});
      ADD_FAILURE() << count << " items in blocks of none were taken";
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), "BlockPlan: a block must hold at least one item");
    }
  }
  EXPECT_EQ(plan.blocks(), 4U);
  EXPECT_EQ(plan.work(), 10U);
}

TEST(BlockBuffer, GrowsKeepingWhatItHolds) {
  // Starts tiny and ends with well over 100000 bytes, so the buffer has to grow many times or by a
  // lot, and the final comparison shows any byte lost on the way.
  io::BlockBuffer buffer(3);
  std::string expected;
  for (int i = 0; i < 20000; ++i) {
    buffer.integer(i);
    buffer.character(',');
    buffer.text("ab");
    expected += std::to_string(i) + ",ab";
  }
  // The lowest byte, 0x04, comes first on any machine.
  buffer.littleEndian(std::uint32_t{0x01020304});
  expected += std::string{"\x04\x03\x02\x01", 4};
  EXPECT_EQ(std::string(buffer.bytes().begin(), buffer.bytes().end()), expected);
  const std::size_t room = buffer.capacity();
  buffer.clear();
  EXPECT_TRUE(buffer.bytes().empty());
  // Clearing drops the contents but keeps the storage, so a reused buffer need not allocate again.
  EXPECT_EQ(buffer.capacity(), room);
  // Bytes can also be written straight into reserved room; commit then tells the buffer how many
  // of them to count as contents.
  std::copy_n("xyz", 3, buffer.reserve(3));
  buffer.commit(3);
  EXPECT_EQ(std::string(buffer.bytes().begin(), buffer.bytes().end()), "xyz");
}

}  // namespace
