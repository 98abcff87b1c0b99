/*
 * Collects output in a fixed buffer and passes it to the descriptor when the buffer is full or a
 * flush asks for it. The first failed write is kept, and every later one is then refused without a
 * system call. Destruction does not drain the buffer, so the stream must be flushed first.
 */
#include "descriptor_stream.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rectmesh::grid {

namespace {

// Large enough that a writer's many small pieces become few system calls.
constexpr std::size_t bufferSize = std::size_t{1} << 18;

}  // namespace

DescriptorStreamBuffer::DescriptorStreamBuffer(int descriptor)
    : fd(descriptor), buffer(bufferSize) {
  setp(buffer.data(), buffer.data() + buffer.size());
}

bool DescriptorStreamBuffer::writeAll(const char* text, std::size_t count) {
  if (failure != 0) {
    return false;
  }
  while (count > 0) {
    // A write may take only part of the bytes; the loop goes on with the rest.
    const ssize_t written = ::write(fd, text, count);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      failure = errno;
      return false;
    }
    text += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

bool DescriptorStreamBuffer::drain() {
  // Counted before setp, which moves pptr back to the start. The bytes themselves stay in the
  // buffer for writeAll; if that fails they are dropped.
  const auto pending = static_cast<std::size_t>(pptr() - pbase());
  setp(buffer.data(), buffer.data() + buffer.size());
  return writeAll(buffer.data(), pending);
}

DescriptorStreamBuffer::int_type DescriptorStreamBuffer::overflow(int_type character) {
  if (!drain()) {
    return traits_type::eof();
  }
  if (!traits_type::eq_int_type(character, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(character);
    pbump(1);
  }
  return traits_type::not_eof(character);
}

std::streamsize DescriptorStreamBuffer::xsputn(const char* text, std::streamsize count) {
  const auto size = static_cast<std::size_t>(count);
  if (size <= static_cast<std::size_t>(epptr() - pptr())) {
    std::memcpy(pptr(), text, size);
    pbump(static_cast<int>(count));
    return count;
  }
  // What is pending goes out first to keep the bytes in order: with 200000 of 262144 bytes used, a
  // piece of 100000 drains the buffer and is then copied to its start.
  if (!drain()) {
    return 0;
  }
  if (size <= buffer.size()) {
    std::memcpy(pptr(), text, size);
    pbump(static_cast<int>(count));
    return count;
  }
  // A piece larger than the whole buffer would only be copied for nothing.
  return writeAll(text, size) ? count : 0;
}

int DescriptorStreamBuffer::sync() { return drain() ? 0 : -1; }

}  // namespace rectmesh::grid
