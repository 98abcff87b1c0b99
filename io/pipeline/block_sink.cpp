#include <rectmesh/io/block_sink.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ios>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>

namespace rectmesh::io {

namespace {

// Waits until fd, a non-blocking descriptor that refused a write with EAGAIN, takes bytes again;
// returns 0 or the errno of a poll that failed.
int waitUntilWritable(int fd) {
  pollfd entry{.fd = fd, .events = POLLOUT, .revents = 0};
  while (::poll(&entry, 1, -1) < 0) {
    if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

}  // namespace

FileDescriptorSink::FileDescriptorSink(int descriptor, std::string_view fileKind,
                                       Durability durabilityWanted)
    : fd(descriptor), kind(fileKind), durability(durabilityWanted) {
  if (durability == Durability::Fsync) {
    // A descriptor without an offset (a pipe) takes no writeback hints.
    const off_t offset = ::lseek(fd, 0, SEEK_CUR);
    writeback = offset >= 0;
    startOffset = writeback ? static_cast<std::uint64_t>(offset) : 0;
  }
}

void FileDescriptorSink::write(std::span<const char> block) {
  if (failure != 0) {
    fail(failure, "");
  }
  const char* next = block.data();
  std::size_t left = block.size();
  while (left > 0) {
    // Linux writes at most about 2 GiB in one call anyway.
    constexpr std::size_t largestWrite = std::size_t{1} << 30;
    const ssize_t count = ::write(fd, next, std::min(left, largestWrite));
    if (count < 0) {
      const int error = errno;
      if (error == EINTR) {
        continue;
      }
      if (error == EAGAIN || error == EWOULDBLOCK) {
        if (const int pollError = waitUntilWritable(fd); pollError != 0) {
          fail(pollError, "");
        }
        continue;
      }
      fail(error, "");
    }
    if (count == 0) {
      // Never seen for a non-empty write; taken as the device's refusal rather than looped on.
      fail(EIO, "");
    }
    next += count;
    left -= static_cast<std::size_t>(count);
    written += static_cast<std::uint64_t>(count);
  }
  if (writeback && written - writebackStarted >= 2 * WritebackChunk) {
    startWriteback();
  }
}

void FileDescriptorSink::startWriteback() noexcept {
  // The last chunk stays out: its pages may still be half filled and would be written twice.
  const std::uint64_t end = written - WritebackChunk;
  const std::uint64_t from = startOffset + writebackStarted;
  constexpr auto largestOffset = static_cast<std::uint64_t>(std::numeric_limits<off64_t>::max());
  if (from > largestOffset || end - writebackStarted > largestOffset) {
    writeback = false;
    return;
  }
  if (::sync_file_range(fd, static_cast<off64_t>(from),
                        static_cast<off64_t>(end - writebackStarted), SYNC_FILE_RANGE_WRITE) != 0) {
    // Only a hint: a descriptor that cannot take it (EINVAL on a pipe, ESPIPE) goes without, and
    // an I/O error is fsync's to report.
    writeback = false;
    return;
  }
  writebackStarted = end;
}

void FileDescriptorSink::finish() {
  if (failure != 0) {
    fail(failure, "");
  }
  if (durability != Durability::Fsync) {
    return;
  }
  while (::fsync(fd) != 0) {
    const int error = errno;
    if (error == EINTR) {
      continue;
    }
    // The descriptor is a pipe, a socket or a terminal: there is no disk to make it durable on.
    if (error == EINVAL || error == EROFS) {
      return;
    }
    fail(error, " at its fsync");
  }
}

void FileDescriptorSink::fail(int error, std::string_view doing) {
  failure = error;
  throw std::system_error(error, std::generic_category(),
                          "writing the " + kind + " file failed" + std::string(doing) + " after " +
                              std::to_string(written) + " bytes");
}

StreamSink::StreamSink(std::ostream& stream, std::string_view fileKind)
    : out(stream), kind(fileKind) {
  if (!out.good()) {
    fail("the stream is not good to write to");
  }
}

void StreamSink::write(std::span<const char> block) {
  if (failed) {
    fail("the stream refused a write");
  }
  try {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  } catch (const std::ios_base::failure&) {
    fail("the stream refused a write");
  }
  if (!out.good()) {
    fail("the stream refused a write");
  }
  written += block.size();
}

void StreamSink::finish() {
  if (failed) {
    fail("the stream refused a write");
  }
  try {
    out.flush();
  } catch (const std::ios_base::failure&) {
    fail("flushing the stream failed");
  }
  if (!out.good()) {
    fail("flushing the stream failed");
  }
}

void StreamSink::fail(std::string_view what) {
  failed = true;
  throw std::runtime_error("writing the " + kind + " file failed after " + std::to_string(written) +
                           " bytes: " + std::string(what));
}

}  // namespace rectmesh::io
