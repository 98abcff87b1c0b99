#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace rectmesh::io {

/// Where a file's bytes go, a whole block at a time, straight from the buffer that holds them.
///
/// A sink is used from one thread at a time (the pipeline in ordered_blocks.hpp calls it from its
/// caller's thread only). A write or finish that fails throws, and every later call throws again
/// without writing: the file's end is never written after a hole.
class BlockSink {
 public:
  BlockSink() = default;
  BlockSink(const BlockSink&) = delete;
  BlockSink(BlockSink&&) = delete;
  BlockSink& operator=(const BlockSink&) = delete;
  BlockSink& operator=(BlockSink&&) = delete;
  virtual ~BlockSink() = default;

  /// Writes all of block, in order after what came before; block may be empty.
  virtual void write(std::span<const char> block) = 0;

  /// Completes the output once every block is written (flushes, syncs); throws unless all of it
  /// has gone through.
  virtual void finish() = 0;
};

/// Whether a FileDescriptorSink makes its file durable.
enum class Durability {
  None,   ///< write() only: the bytes are the kernel's to keep
  Fsync,  ///< fsync at finish(), with writeback started along the way (see FileDescriptorSink)
};

/// Writes every block straight to a file descriptor, with no copy in between.
///
/// Short writes are continued and EINTR retried; a non-blocking descriptor is waited on. A write
/// that fails throws std::system_error with the errno it failed with, whose what() reads
/// "writing the KIND file failed after N bytes: <the errno's text>", such as "No space left on
/// device" or "File too large".
///
/// With Durability::Fsync the sink asks the kernel with sync_file_range(SYNC_FILE_RANGE_WRITE) to
/// start writing back what lies WritebackChunk bytes and more behind the end, so that the disk
/// works while the file is still being made and the final fsync has little left to do. The hint
/// changes no guarantee: the file is exactly as durable as with one fsync at the end, and a
/// descriptor that does not take the hint (a pipe, a terminal) only loses it. fsync's refusal of a
/// descriptor that cannot be synchronised at all (EINVAL, EROFS: a pipe, a socket, a terminal) is
/// no failure, since nothing written to it rests on a disk; any other failure of fsync throws.
class FileDescriptorSink final : public BlockSink {
 public:
  /// Bytes of writeback started at a time, and how far behind the end it stays.
  static constexpr std::size_t WritebackChunk = std::size_t{4} << 20;

  /// Writes to descriptor, which stays the caller's to close and must stay open while the sink is
  /// used; fileKind names the file in error messages ("vtu", "msh").
  FileDescriptorSink(int descriptor, std::string_view fileKind,
                     Durability durabilityWanted = Durability::None);
  /// Writes all of block with as many write calls as it takes; throws std::system_error when one
  /// fails, after which the sink takes nothing more.
  void write(std::span<const char> block) override;

  /// Syncs the file with Durability::Fsync, and does nothing more otherwise.
  void finish() override;

  /// Bytes written so far.
  [[nodiscard]] std::uint64_t bytesWritten() const noexcept { return written; }

 private:
  void startWriteback() noexcept;
  [[noreturn]] void fail(int error, std::string_view doing);

  int fd;
  std::string kind;
  Durability durability;
  std::uint64_t written = 0;
  // Where the descriptor's offset stood when the sink began, for sync_file_range's offsets.
  std::uint64_t startOffset = 0;
  // Bytes (from startOffset) whose writeback has been started.
  std::uint64_t writebackStarted = 0;
  bool writeback = false;
  int failure = 0;  // the errno that stopped the sink, 0 while it works
};

/// Writes every block to a std::ostream, the library's long-standing interface.
///
/// Every failure of the stream, however it shows (a failed state or an exception), throws
/// std::runtime_error "writing the KIND file failed after N bytes: ...".
class StreamSink final : public BlockSink {
 public:
  /// Writes to stream, which must outlive the sink; fileKind names the file in error messages.
  /// Throws when stream is not good to begin with.
  StreamSink(std::ostream& stream, std::string_view fileKind);
  /// Writes all of block to the stream; throws std::runtime_error unless the stream took it.
  void write(std::span<const char> block) override;

  /// Flushes the stream.
  void finish() override;

  /// Bytes the stream has taken so far.
  [[nodiscard]] std::uint64_t bytesWritten() const noexcept { return written; }

 private:
  [[noreturn]] void fail(std::string_view what);

  std::ostream& out;
  std::string kind;
  std::uint64_t written = 0;
  bool failed = false;
};

}  // namespace rectmesh::io
