/*
 * Passes the collected bytes to the stream and turns its failures, whether a bad state or an
 * exception, into one std::runtime_error. Bytes count as sent only after the stream has accepted
 * them, so the number in the message leaves out the block that failed.
 */
#include <rectmesh/io/block_writer.hpp>

#include <ios>
#include <stdexcept>

namespace rectmesh::io {

BlockWriter::BlockWriter(std::ostream& stream, std::string_view fileKind)
    : out(stream), kind(fileKind), buffer(std::make_unique_for_overwrite<char[]>(BlockSize)) {
  if (!out.good()) {
    fail("the stream is not good to write to");
  }
}

void BlockWriter::finish() {
  drain();
  try {
    out.flush();
  } catch (const std::ios_base::failure&) {
    fail("flushing the stream failed");
  }
  if (!out.good()) {
    fail("flushing the stream failed");
  }
}

void BlockWriter::drain() {
  if (used > 0) {
    send(buffer.get(), used);
    // Reached only if send did not throw; otherwise used still counts the unsent bytes.
    used = 0;
  }
}

void BlockWriter::send(const char* data, std::size_t count) {
  try {
    out.write(data, static_cast<std::streamsize>(count));
  } catch (const std::ios_base::failure&) {
    fail("the stream refused a write");
  }
  if (!out.good()) {
    fail("the stream refused a write");
  }
  sent += count;
}

void BlockWriter::fail(std::string_view what) const {
  throw std::runtime_error("writing the " + kind + " file failed after " + std::to_string(sent) +
                           " bytes: " + std::string(what));
}

}  // namespace rectmesh::io
