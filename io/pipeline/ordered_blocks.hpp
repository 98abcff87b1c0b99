#pragma once

#include <cstdint>
#include <functional>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/pipeline/block_buffer.hpp>
#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io {

/// Appends the text of block index (0 to count - 1) to buffer, which is empty on entry.
///
/// With more than one thread it is called from several threads at once, each call with its own
/// buffer and block, so it must only read what it shares with them. What it appends must depend on
/// index alone: the file is the same whatever the number of threads.
using BlockFormat = std::function<void(std::uint64_t index, BlockBuffer& buffer)>;

/// How writeOrderedBlocks works.
struct OrderedBlocksOptions {
  /// Threads that format blocks, the caller's among them; 1 formats on the caller's thread and
  /// starts none. Never more threads are started than there are blocks.
  unsigned threads = 1;
  /// Called on the caller's thread after each block is written, in order, with the blocks written
  /// and count: (1, count) ... (count, count); just (0, 0) when there are no blocks.
  Progress progress;
};

/// Formats blocks 0 to count - 1 with format and writes each to sink in order, as whole blocks:
/// what sink receives is byte for byte what formatting the blocks one after the other on one
/// thread gives, block by block, whatever options.threads is.
///
/// Threads: with options.threads = T > 1 (and more than one block), T - 1 std::jthread workers
/// take blocks in turn and format them while the caller's thread writes them to sink and reports
/// progress; a block that no worker has started when the caller's thread comes to write it (its
/// worker taken off its core by the scheduler, or every worker busy) is formatted by the caller's
/// thread itself, so that a worker that stalls between two blocks holds up nobody. sink and the
/// progress callback are only ever called from the caller's thread. Every worker is joined
/// before the function returns or throws; none outlives the call. Workers the system does not
/// start (std::system_error: a process limit, no room for another stack) are done without: those
/// that started format blocks with the caller's thread, which formats them all when none did.
///
/// Memory: B = max(2 T, 8) buffers, reused from block to block, each as large as the largest
/// block it held. A block is formatted only when it is fewer than B blocks ahead of the last one
/// written, so a slow sink holds the workers back instead of piling up blocks; the 8 for few
/// threads are what the writer goes on writing while their worker is off its core.
///
/// Exceptions: the first exception thrown by format (on any thread), by sink.write or by the
/// progress callback stops the work: workers start no new block, those waiting for a buffer are
/// woken, all are joined, and that first exception is rethrown to the caller as it was
/// thrown (std::exception_ptr); later ones are dropped. Nothing is written after a failure: when
/// format throws at block k, sink has received blocks 0 to j - 1 for some j <= k (j = k when
/// T = 1); when sink.write throws, it was the last call to sink. A worker whose start fails for
/// want of memory (std::bad_alloc) is such a failure too. Throws std::invalid_argument for 0
/// threads.
///
/// The sink is not finished: a file made of several runs of blocks (or of a header written to the
/// sink directly) is finished by the caller.
void writeOrderedBlocks(BlockSink& sink, std::uint64_t count, const BlockFormat& format,
                        const OrderedBlocksOptions& options = {});

}  // namespace rectmesh::io
