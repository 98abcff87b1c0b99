#include <rectmesh/io/pipeline/ordered_blocks.hpp>

#include <algorithm>
#include <atomic>
#include <cstddef>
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

// Slots per thread: one block being formatted while the one before waits to be written.
constexpr std::size_t slotsPerThread = 2;
// Slots at least, for few threads: the blocks formatted ahead that the writer goes on writing
// while the worker that formats them is off its core, a scheduler's time slice or more of a
// binary file's writes, before the writer has to format blocks itself.
constexpr std::size_t fewestSlots = 8;

void writeOnThisThread(BlockSink& sink, std::uint64_t count, const BlockFormat& format,
                       const Progress& progress) {
  BlockBuffer buffer;
  for (std::uint64_t index = 0; index < count; ++index) {
    buffer.clear();
    format(index, buffer);
    sink.write(buffer.bytes());
    if (progress) {
      progress(index + 1, count);
    }
  }
}

// Workers take blocks in turn from nextBlock; block i goes to slot i % slots.size() once the
// block before it in that slot has been written. The caller's thread writes the slots in order,
// and formats a block itself when it needs it and no worker has started it: a worker the
// scheduler has taken off its core between two blocks (or one started late) holds up nobody.
//
// Each slot says by itself whose turn it is, so that a block changes hands with one atomic
// exchange and a wake-up only of a thread that sleeps on that very slot: a shared lock and
// condition variable put every worker and the writer in line for each block, which on eight
// threads cost more than the formatting of text they were there to share.
class Pipeline {
 public:
  Pipeline(BlockSink& blockSink, std::uint64_t blockCount, const BlockFormat& blockFormat,
           const Progress& progressCallback, unsigned threadCount)
      : sink(blockSink),
        count(blockCount),
        format(blockFormat),
        progress(progressCallback),
        threads(threadCount),
        slots(std::max(slotsPerThread * threadCount, fewestSlots)) {
    for (std::size_t k = 0; k < slots.size(); ++k) {
      slots[k].turn.store(turnOf(k, Stage::Free), std::memory_order_relaxed);
    }
  }

  Pipeline(const Pipeline&) = delete;
  Pipeline(Pipeline&&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;
  Pipeline& operator=(Pipeline&&) = delete;

  // Should run() be left by an unforeseen exception, workers still stop before they are joined.
  ~Pipeline() { stop(); }

  void run() {
    // The caller's thread is one of the threads that format: it takes what no worker has.
    const unsigned started = threads - 1;
    try {
      workers.reserve(started);
      for (unsigned t = 0; t < started; ++t) {
        workers.push_back(startWorker([this] { work(); }));
      }
    } catch (const std::system_error&) {
      // The system has no more threads to give (a process limit, no room for another stack):
      // the file is the same bytes whatever the number of workers, so those that started and
      // the caller's thread do the work.
    } catch (...) {
      fail(std::current_exception());
    }
    if (workers.empty() && !halted.load(std::memory_order_relaxed)) {
      writeOnThisThread(sink, count, format, progress);  // none started: the caller formats
      return;
    }
    writeInOrder();
    stop();
    workers.clear();  // joins
    if (failure) {
      std::rethrow_exception(failure);
    }
  }

 private:
  // Where a slot is with block i: free for it (no one has started it), being formatted by a
  // worker, formatted and waiting for the writer, or being formatted by the writer itself.
  enum class Stage : std::uint32_t { Free = 0, Formatting = 1, Held = 2, WriterFormats = 3 };

  // A slot's turn: 4 i + its stage with block i, modulo 2^31 (the turns a slot's threads wait
  // for differ by far less: a worker stalled on a block it took would have to sleep through 2^28
  // blocks written, terabytes, to take a later turn for an earlier one);
  // the top bit once everything stops, so that every thread asleep on a slot wakes and leaves.
  // 32 bits, so that a wait sleeps on the slot itself: the standard library keeps wider atomics'
  // sleepers in a few shared queues, where every slot's turn would wake them all.
  using Turn = std::uint32_t;
  static constexpr Turn stopped = Turn{1} << 31U;
  static constexpr Turn turnOf(std::uint64_t index, Stage stage) noexcept {
    return static_cast<Turn>((4 * index + static_cast<Turn>(stage)) & (stopped - 1));
  }
  // Whether turn comes after wanted in its slot: the writer has had the block, or a later one.
  static constexpr bool isPast(Turn turn, Turn wanted) noexcept {
    const Turn ahead = (turn - wanted) & (stopped - 1);
    return ahead != 0 && ahead < (stopped >> 1U);
  }

  // A cache line each: a buffer's fill count changes with every number appended, and two
  // workers' slots sharing a line would take it from each other's cores all the time.
  struct alignas(64) Slot {
    BlockBuffer buffer;
    std::atomic<Turn> turn{0};
  };

  // Sleeps until slot's turn is wanted (true) or everything stops (false).
  static bool awaitTurn(const Slot& slot, Turn wanted) noexcept {
    for (Turn now = slot.turn.load(std::memory_order_acquire); now != wanted;
         now = slot.turn.load(std::memory_order_acquire)) {
      if ((now & stopped) != 0) {
        return false;
      }
      slot.turn.wait(now, std::memory_order_acquire);
    }
    return true;
  }

  enum class Take { Taken, Gone, Stopped };

  // Takes block index in slot for a worker once the slot is free for it: Gone when the writer
  // has formatted it already (the worker took it from nextBlock but had not started it).
  static Take takeBlock(Slot& slot, std::uint64_t index) noexcept {
    const Turn wanted = turnOf(index, Stage::Free);
    Turn now = slot.turn.load(std::memory_order_acquire);
    for (;;) {
      if ((now & stopped) != 0) {
        return Take::Stopped;
      }
      if (isPast(now, wanted)) {
        return Take::Gone;
      }
      if (now == wanted) {
        if (slot.turn.compare_exchange_weak(now, turnOf(index, Stage::Formatting),
                                            std::memory_order_acquire, std::memory_order_acquire)) {
          return Take::Taken;
        }
        continue;  // the writer took it, or everything stopped: now says which
      }
      slot.turn.wait(now, std::memory_order_acquire);
      now = slot.turn.load(std::memory_order_acquire);
    }
  }

  // Gives slot the turn next; the stop bit, if set, stays.
  static void passTurn(Slot& slot, Turn next) noexcept {
    Turn now = slot.turn.load(std::memory_order_relaxed);
    while (!slot.turn.compare_exchange_weak(now, (now & stopped) | next, std::memory_order_release,
                                            std::memory_order_relaxed)) {
    }
    slot.turn.notify_all();
  }

  void work() {
    try {
      while (!halted.load(std::memory_order_acquire)) {
        const std::uint64_t index = nextBlock.fetch_add(1, std::memory_order_relaxed);
        if (index >= count) {
          return;
        }
        detail::pauseWorker(index);
        Slot& slot = slots[index % slots.size()];
        const Take take = takeBlock(slot, index);
        if (take == Take::Stopped) {
          return;
        }
        if (take == Take::Gone) {
          continue;
        }
        slot.buffer.clear();
        format(index, slot.buffer);
        passTurn(slot, turnOf(index, Stage::Held));
      }
    } catch (...) {
      fail(std::current_exception());
    }
  }

  // Block index in its slot, formatted by a worker or, when none has started it, by this thread.
  // False when everything stops.
  bool awaitBlock(Slot& slot, std::uint64_t index) {
    Turn free = turnOf(index, Stage::Free);
    if (slot.turn.compare_exchange_strong(free, turnOf(index, Stage::WriterFormats),
                                          std::memory_order_acquire, std::memory_order_relaxed)) {
      try {
        slot.buffer.clear();
        format(index, slot.buffer);
      } catch (...) {
        fail(std::current_exception());
        return false;
      }
      return true;
    }
    return awaitTurn(slot, turnOf(index, Stage::Held));
  }

  void writeInOrder() {
    for (std::uint64_t index = 0; index < count; ++index) {
      Slot& slot = slots[index % slots.size()];
      if (!awaitBlock(slot, index)) {
        return;
      }
      try {
        // The slot is this thread's until its turn is passed on below.
        sink.write(slot.buffer.bytes());
      } catch (...) {
        fail(std::current_exception());
        return;
      }
      passTurn(slot, turnOf(index + slots.size(), Stage::Free));
      if (progress) {
        try {
          progress(index + 1, count);
        } catch (...) {
          fail(std::current_exception());
          return;
        }
      }
    }
  }

  // Keeps error if it is the first, and stops everyone.
  void fail(std::exception_ptr error) noexcept {
    {
      const std::lock_guard lock(failureMutex);
      if (!failure) {
        failure = std::move(error);
      }
    }
    stop();
  }

  // Workers start no new block, and every thread asleep on a slot wakes and leaves.
  void stop() noexcept {
    if (halted.exchange(true, std::memory_order_acq_rel)) {
      return;
    }
    for (Slot& slot : slots) {
      slot.turn.fetch_or(stopped, std::memory_order_release);
      slot.turn.notify_all();
    }
  }

  BlockSink& sink;
  const std::uint64_t count;
  const BlockFormat& format;
  const Progress& progress;
  const unsigned threads;

  std::vector<Slot> slots;
  std::atomic<std::uint64_t> nextBlock{0};
  std::atomic<bool> halted{false};
  std::mutex failureMutex;
  std::exception_ptr failure;  // the first exception; guarded by failureMutex until the joins
  // Last, so that the workers are joined before anything they use goes.
  std::vector<std::jthread> workers;
};

}  // namespace

void writeOrderedBlocks(BlockSink& sink, std::uint64_t count, const BlockFormat& format,
                        const OrderedBlocksOptions& options) {
  if (options.threads == 0) {
    throw std::invalid_argument("writing blocks needs at least one thread");
  }
  if (count == 0) {
    if (options.progress) {
      options.progress(0, 0);
    }
    return;
  }
  const auto threads = static_cast<unsigned>(std::min<std::uint64_t>(options.threads, count));
  if (threads == 1) {
    writeOnThisThread(sink, count, format, options.progress);
    return;
  }
  Pipeline pipeline(sink, count, format, options.progress, threads);
  pipeline.run();
}

}  // namespace rectmesh::io
