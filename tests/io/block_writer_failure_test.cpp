// What a failing stream makes the block writer say: the file's kind, the bytes the stream took,
// and how it failed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>

#include <rectmesh/io/block_writer.hpp>

namespace {

using rectmesh::io::BlockWriter;
// Taken from the writer itself, so the limits in the tests stay on its block boundaries if the
// size changes.
constexpr std::size_t block = BlockWriter::BlockSize;

// Takes limit bytes whole-write by whole-write, then refuses; its flush fails when told.
class LimitedBuffer : public std::streambuf {
 public:
  LimitedBuffer(std::size_t limit, bool failFlush) : room(limit), flushFails(failFlush) {}

 protected:
  // All or nothing: a count above the room left takes no bytes and leaves room as it was.
  // Returning 0 for a non-empty write makes ostream::write set badbit.
  std::streamsize xsputn(const char* /*text*/, std::streamsize count) override {
    const auto wanted = static_cast<std::size_t>(count);
    if (wanted > room) {
      return 0;
    }
    room -= wanted;
    return count;
  }
  // The buffer has no put area, so single characters arrive here and draw on the same room.
  // not_eof keeps a success from reading as end of file.
  int_type overflow(int_type character) override {
    return xsputn(nullptr, 1) == 1 ? traits_type::not_eof(character) : traits_type::eof();
  }
  int sync() override { return flushFails ? -1 : 0; }

 private:
  std::size_t room;
  bool flushFails;
};

// Returns the exception's message, or an empty string when everything went through. finish stays
// inside the try because a last short block and the flush can fail there.
std::string failureOf(std::size_t limit, bool failFlush, std::size_t bytes) {
  LimitedBuffer buffer(limit, failFlush);
  std::ostream out(&buffer);
  try {
    BlockWriter w(out, "vtk");
    for (std::size_t k = 0; k < bytes; ++k) {
      w.character('x');
    }
    w.finish();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

TEST(BlockWriterFailure, NamesTheBytesTheStreamTook) {
  EXPECT_EQ(failureOf(0, false, 10),
            "writing the vtk file failed after 0 bytes: the stream refused a write");
  // Two whole blocks taken, the third refused.
  EXPECT_EQ(failureOf(2 * block, false, 3 * block), "writing the vtk file failed after " +
                                                        std::to_string(2 * block) +
                                                        " bytes: the stream refused a write");
  // Everything taken, the last short block refused.
  EXPECT_EQ(failureOf(block, false, block + 1), "writing the vtk file failed after " +
                                                    std::to_string(block) +
                                                    " bytes: the stream refused a write");
  // The room fits the data exactly, so only the flush can fail, and the count includes the short
  // block.
  EXPECT_EQ(failureOf(block + 1, true, block + 1), "writing the vtk file failed after " +
                                                       std::to_string(block + 1) +
                                                       " bytes: flushing the stream failed");
  // Same sizes with a working flush: the failure above came from the flush alone.
  EXPECT_EQ(failureOf(block + 1, false, block + 1), "");
}

TEST(BlockWriterFailure, RefusesAStreamThatIsNotGood) {
  std::ostringstream bad;
  bad.setstate(std::ios::failbit);
  try {
    BlockWriter w(bad, "svg");
    // Reached only if the constructor did not throw; without it the test would pass silently.
    ADD_FAILURE() << "a stream in a failed state was taken";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(),
                 "writing the svg file failed after 0 bytes: the stream is not good to write to");
  }
}

}  // namespace
