#include <rectmesh/io/ordered_blocks.hpp>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace rectmesh::io {

namespace {

// Slots per worker: one block being formatted while the one before waits to be written.
constexpr std::size_t slotsPerThread = 2;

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
// block before it in that slot has been written. The caller's thread writes the slots in order.
class Pipeline {
 public:
  Pipeline(BlockSink& blockSink, std::uint64_t blockCount, const BlockFormat& blockFormat,
           const Progress& progressCallback, unsigned threadCount)
      : sink(blockSink),
        count(blockCount),
        format(blockFormat),
        progress(progressCallback),
        threads(threadCount),
        slots(slotsPerThread * threadCount) {}

  Pipeline(const Pipeline&) = delete;
  Pipeline(Pipeline&&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;
  Pipeline& operator=(Pipeline&&) = delete;

  // Should run() be left by an unforeseen exception, workers still stop before they are joined.
  ~Pipeline() { stopAll.request_stop(); }

  void run() {
    try {
      workers.reserve(threads);
      for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([this] { work(stopAll.get_token()); });
      }
    } catch (...) {
      fail(std::current_exception());
    }
    writeInOrder();
    stopAll.request_stop();
    workers.clear();  // joins
    if (failure) {
      std::rethrow_exception(failure);
    }
  }

 private:
  // A cache line each: a buffer's fill count changes with every number appended, and two
  // workers' slots sharing a line would take it from each other's cores all the time.
  struct alignas(64) Slot {
    BlockBuffer buffer;
    bool ready = false;  // holds a formatted block not yet written; guarded by mutex
  };

  void work(const std::stop_token& stop) {
    try {
      while (!stop.stop_requested()) {
        const std::uint64_t index = nextBlock.fetch_add(1, std::memory_order_relaxed);
        if (index >= count) {
          return;
        }
        Slot& slot = slots[index % slots.size()];
        {
          std::unique_lock lock(mutex);
          slotFreed.wait(lock, stop, [&] { return index < written + slots.size(); });
          if (stop.stop_requested()) {
            return;
          }
        }
        slot.buffer.clear();
        format(index, slot.buffer);
        {
          const std::lock_guard lock(mutex);
          slot.ready = true;
        }
        blockReady.notify_one();
      }
    } catch (...) {
      fail(std::current_exception());
    }
  }

  void writeInOrder() {
    for (std::uint64_t index = 0; index < count; ++index) {
      Slot& slot = slots[index % slots.size()];
      {
        std::unique_lock lock(mutex);
        blockReady.wait(lock, [&] { return slot.ready || failure; });
        if (failure) {
          return;
        }
      }
      try {
        // The slot is this thread's until it is marked free below.
        sink.write(slot.buffer.bytes());
      } catch (...) {
        fail(std::current_exception());
        return;
      }
      {
        const std::lock_guard lock(mutex);
        slot.ready = false;
        written = index + 1;
      }
      slotFreed.notify_all();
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
      const std::lock_guard lock(mutex);
      if (!failure) {
        failure = std::move(error);
      }
    }
    stopAll.request_stop();
    blockReady.notify_all();
  }

  BlockSink& sink;
  const std::uint64_t count;
  const BlockFormat& format;
  const Progress& progress;
  const unsigned threads;

  std::mutex mutex;
  std::condition_variable_any blockReady;  // the caller's thread waits here
  std::condition_variable_any slotFreed;   // workers wait here
  std::vector<Slot> slots;
  std::uint64_t written = 0;   // blocks handed to sink; guarded by mutex
  std::exception_ptr failure;  // the first exception; guarded by mutex
  std::atomic<std::uint64_t> nextBlock{0};
  std::stop_source stopAll;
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
