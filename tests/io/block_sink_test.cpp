#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ios>
#include <iterator>
#include <mutex>
#include <span>
#include <sstream>
#include <stdexcept>
#include <stop_token>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/pipeline/block_buffer.hpp>
#include <rectmesh/io/pipeline/ordered_blocks.hpp>

#include "discarding_sink.hpp"
#include "file_size_limit.hpp"

namespace {

namespace io = rectmesh::io;
namespace fs = std::filesystem;
using rectmesh::test::FileSizeLimit;

constexpr std::size_t mebibyte = std::size_t{1} << 20;

// size bytes that differ from place to place, so that a byte lost, doubled or moved shows.
std::string patterned(std::size_t size) {
  std::string bytes(size, '\0');
  std::uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1103515245U + 12345U;
    byte = static_cast<char>(state >> 24U);
  }
  return bytes;
}

// Hands data to sink in blocks of blockSize (the last one shorter).
void writeInBlocks(io::BlockSink& sink, const std::string& data, std::size_t blockSize) {
  for (std::size_t at = 0; at < data.size(); at += blockSize) {
    sink.write(std::span(data).subspan(at, std::min(blockSize, data.size() - at)));
  }
}

std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// An open descriptor, closed at the end of the scope.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : fd(descriptor) {
    if (fd < 0) {
      throw std::system_error(errno, std::generic_category(), "open");
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&&) = delete;
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor() { close(); }

  [[nodiscard]] int get() const noexcept { return fd; }
  void close() noexcept {
    if (fd >= 0) {
      ::close(fd);
      fd = -1;
    }
  }

 private:
  int fd;
};

class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& name)
      : path(fs::temp_directory_path() /
             (name + "-" + std::to_string(::getpid()) + "-" + testName())) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  TemporaryFile(TemporaryFile&&) = delete;
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  ~TemporaryFile() {
    std::error_code ignored;
    fs::remove(path, ignored);
  }

  fs::path path;

 private:
  static std::string testName() {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    return name;
  }
};

// The error a sink's call throws, checked to be a std::system_error.
template <typename Call>
std::system_error systemErrorOf(Call call) {
  try {
    call();
  } catch (const std::system_error& error) {
    return error;
  }
  throw std::runtime_error("the call threw no std::system_error");
}

// Interrupts a thread's system calls with a signal whose handler does not restart them.
extern "C" void ignoreSignal(int /*signal*/) {}

class InterruptingSignal {
 public:
  InterruptingSignal() {
    struct sigaction action {};
    action.sa_handler = ignoreSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked write returns EINTR or what it had written
    ::sigaction(SIGUSR1, &action, &previous);
  }
  InterruptingSignal(const InterruptingSignal&) = delete;
  InterruptingSignal& operator=(const InterruptingSignal&) = delete;
  InterruptingSignal(InterruptingSignal&&) = delete;
  InterruptingSignal& operator=(InterruptingSignal&&) = delete;
  ~InterruptingSignal() { ::sigaction(SIGUSR1, &previous, nullptr); }

 private:
  struct sigaction previous {};
};

// Reads the pipe's read end in small pieces, slowly, interrupting writer now and then; returns
// everything read once the write end is closed.
std::string readSlowly(int readEnd, pthread_t writer, bool interrupt) {
  std::string got;
  std::array<char, 4096> piece{};
  for (int reads = 0;; ++reads) {
    const ssize_t count = ::read(readEnd, piece.data(), piece.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return got;
    }
    got.append(piece.data(), static_cast<std::size_t>(count));
    if (reads % 8 == 0) {
      std::this_thread::sleep_for(std::chrono::microseconds{100});
    }
    // While the pipe is full the writer blocks: the first signal cuts its write short, the next
    // finds it blocked again with nothing written, which write reports as EINTR.
    if (interrupt && reads % 64 == 0) {
      for (int signals = 0; signals < 3; ++signals) {
        std::this_thread::sleep_for(std::chrono::microseconds{300});
        ::pthread_kill(writer, SIGUSR1);
      }
    }
  }
}

struct PipeCase {
  const char* name;
  bool nonBlocking;  // the write end refuses with EAGAIN and writes what fits
  bool interrupted;  // SIGUSR1 cuts blocked writes short
};

void PrintTo(const PipeCase& c, std::ostream* out) { *out << c.name; }

class FileDescriptorSinkPipe : public testing::TestWithParam<PipeCase> {};

// A pipe holds 64 KiB, so every block of 1 MiB goes in many short writes.
TEST_P(FileDescriptorSinkPipe, SlowReaderGetsEveryByteInOrder) {
  const InterruptingSignal signal;
  std::array<int, 2> ends{};
  ASSERT_EQ(::pipe(ends.data()), 0);
  const Descriptor readEnd(ends[0]);
  const std::string data = patterned(3 * mebibyte + 1);
  std::string got;
  std::jthread reader([&, writer = ::pthread_self()] {
    got = readSlowly(readEnd.get(), writer, GetParam().interrupted);
  });
  // After the reader, so that its end is closed before the reader is joined, whatever happens.
  Descriptor writeEnd(ends[1]);
  if (GetParam().nonBlocking) {
    ASSERT_EQ(::fcntl(writeEnd.get(), F_SETFL, O_NONBLOCK), 0);
  }
  io::FileDescriptorSink sink(writeEnd.get(), "vtk", io::Durability::Fsync);
  writeInBlocks(sink, data, mebibyte);
  sink.finish();  // fsync of a pipe is refused with EINVAL, which is no failure
  EXPECT_EQ(sink.bytesWritten(), data.size());
  writeEnd.close();
  reader.join();
  EXPECT_EQ(got.size(), data.size());
  EXPECT_TRUE(got == data) << "the bytes read differ from those written";
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileDescriptorSinkPipe,
                         testing::Values(PipeCase{"blocking", false, false},
                                         PipeCase{"interrupted", false, true},
                                         PipeCase{"non-blocking", true, false},
                                         PipeCase{"non-blocking-interrupted", true, true}),
                         [](const testing::TestParamInfo<PipeCase>& pipe) {
                           std::string name = pipe.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

struct FileCase {
  std::size_t size;
  std::size_t blockSize;
};

void PrintTo(const FileCase& c, std::ostream* out) {
  *out << c.size << " bytes in blocks of " << c.blockSize;
}

class FileDescriptorSinkFile : public testing::TestWithParam<FileCase> {};

// Through the pipeline on 4 threads, with writeback started every few MiB, into a file that
// already holds a header: every byte lands where it belongs.
TEST_P(FileDescriptorSinkFile, FileHoldsExactlyWhatWasWritten) {
  const std::size_t size = GetParam().size;
  const std::size_t blockSize = GetParam().blockSize;
  const TemporaryFile file("rectmesh-sink");
  const std::string header = "header\n";
  { std::ofstream(file.path, std::ios::binary) << header; }
  const std::string data = patterned(size);
  const Descriptor fd(::open(file.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  io::FileDescriptorSink sink(fd.get(), "vtu", io::Durability::Fsync);
  const std::uint64_t blocks = (size + blockSize - 1) / blockSize;
  io::writeOrderedBlocks(
      sink, blocks,
      [&](std::uint64_t index, io::BlockBuffer& buffer) {
        const std::size_t at = index * blockSize;
        buffer.text(std::string_view(data).substr(at, std::min(blockSize, size - at)));
      },
      {.threads = 4, .progress = {}});
  sink.finish();
  EXPECT_EQ(sink.bytesWritten(), size);
  const std::string got = fileBytes(file.path);
  EXPECT_EQ(got.size(), header.size() + size);
  EXPECT_TRUE(got == header + data) << "the file differs from what was written";
}

constexpr std::size_t chunk = io::FileDescriptorSink::WritebackChunk;
constexpr std::size_t block = std::size_t{128} << 10;

INSTANTIATE_TEST_SUITE_P(
    Sizes, FileDescriptorSinkFile,
    testing::Values(FileCase{1, block}, FileCase{block - 1, block}, FileCase{block, block},
                    FileCase{block + 1, block}, FileCase{2 * chunk - 1, block},
                    FileCase{2 * chunk, block}, FileCase{2 * chunk + 1, block},
                    FileCase{3 * chunk + 1, block - 1}, FileCase{3 * chunk - 1, block + 1},
                    FileCase{5 * chunk / 2, 3 * chunk}, FileCase{4 * chunk + 1, chunk - 1}));

TEST(FileDescriptorSink, FullDeviceIsReportedWithItsReason) {
  const Descriptor fd(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  io::FileDescriptorSink sink(fd.get(), "msh", io::Durability::Fsync);
  const std::string data = patterned(1000);
  const std::system_error error = systemErrorOf([&] { sink.write(data); });
  EXPECT_EQ(error.code(), std::errc::no_space_on_device);
  EXPECT_STREQ(error.what(), "writing the msh file failed after 0 bytes: No space left on device");
  // A failed sink stays failed: neither a later block nor the end goes through.
  EXPECT_EQ(systemErrorOf([&] { sink.write(data); }).code(), std::errc::no_space_on_device);
  EXPECT_EQ(systemErrorOf([&] { sink.finish(); }).code(), std::errc::no_space_on_device);
}

TEST(FileDescriptorSink, FileSizeLimitIsReportedWithItsReason) {
  constexpr std::size_t limit = mebibyte + 100;
  const TemporaryFile file("rectmesh-limit");
  const std::string data = patterned(3 * mebibyte);
  std::system_error error{std::error_code{}};
  {
    const FileSizeLimit fileSizeLimit(limit);
    const Descriptor fd(::open(file.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    io::FileDescriptorSink sink(fd.get(), "inp");
    error = systemErrorOf([&] { writeInBlocks(sink, data, mebibyte); });
    EXPECT_EQ(sink.bytesWritten(), limit);
  }
  EXPECT_EQ(error.code(), std::errc::file_too_large);
  EXPECT_EQ(std::string(error.what()), "writing the inp file failed after " +
                                           std::to_string(limit) + " bytes: File too large");
  const std::string got = fileBytes(file.path);
  EXPECT_TRUE(got == data.substr(0, limit)) << "the file is not the part written before the limit";
}

// Leaves the process no descriptors for the scope, which makes every poll fail with EINVAL (it
// takes no more descriptors than RLIMIT_NOFILE allows) while the open ones still take writes.
// Should the code under test loop on the failing poll instead of reporting it, the limit goes
// back after a deadline and the pipe's other end is read, so that the write ends with nothing to
// report and the test fails instead of hanging.
class NoDescriptorsUntilDeadline {
 public:
  explicit NoDescriptorsUntilDeadline(int readEnd) {
    ::getrlimit(RLIMIT_NOFILE, &previous);
    watchdog = std::jthread([this, readEnd](const std::stop_token& stop) {
      std::mutex mutex;
      std::condition_variable_any stopped;
      std::unique_lock lock(mutex);
      stopped.wait_for(lock, stop, std::chrono::seconds{20}, [] { return false; });
      if (stop.stop_requested()) {
        return;
      }
      ::setrlimit(RLIMIT_NOFILE, &previous);
      std::array<char, 4096> piece{};
      while (!stop.stop_requested()) {
        if (::read(readEnd, piece.data(), piece.size()) <= 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds{1});
        }
      }
    });
    rlimit none = previous;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_NOFILE, &none);
  }
  NoDescriptorsUntilDeadline(const NoDescriptorsUntilDeadline&) = delete;
  NoDescriptorsUntilDeadline& operator=(const NoDescriptorsUntilDeadline&) = delete;
  NoDescriptorsUntilDeadline(NoDescriptorsUntilDeadline&&) = delete;
  NoDescriptorsUntilDeadline& operator=(NoDescriptorsUntilDeadline&&) = delete;
  ~NoDescriptorsUntilDeadline() {
    watchdog.request_stop();
    watchdog.join();
    ::setrlimit(RLIMIT_NOFILE, &previous);
  }

 private:
  rlimit previous{};
  std::jthread watchdog;
};

// A non-blocking pipe filled up, on which the wait for room fails: reported with its reason after
// the bytes that went in, not looped on.
TEST(FileDescriptorSink, FailedWaitOnAFullPipeIsReportedWithItsReason) {
  std::array<int, 2> ends{};
  ASSERT_EQ(::pipe(ends.data()), 0);
  const Descriptor readEnd(ends[0]);
  const Descriptor writeEnd(ends[1]);
  ASSERT_EQ(::fcntl(readEnd.get(), F_SETFL, O_NONBLOCK), 0);
  ASSERT_EQ(::fcntl(writeEnd.get(), F_SETFL, O_NONBLOCK), 0);
  io::FileDescriptorSink sink(writeEnd.get(), "vtk");
  const std::string data = patterned(mebibyte);
  std::system_error error{std::error_code{}};
  {
    const NoDescriptorsUntilDeadline noDescriptors(readEnd.get());
    error = systemErrorOf([&] { sink.write(data); });
  }
  EXPECT_EQ(error.code(), std::errc::invalid_argument);
  // What the pipe held went in before the wait.
  EXPECT_GT(sink.bytesWritten(), 0U);
  EXPECT_LT(sink.bytesWritten(), data.size());
  EXPECT_EQ(std::string(error.what()), "writing the vtk file failed after " +
                                           std::to_string(sink.bytesWritten()) +
                                           " bytes: Invalid argument");
  EXPECT_EQ(systemErrorOf([&] { sink.write(data); }).code(), std::errc::invalid_argument);
}

// /dev/null has an offset but takes neither sync_file_range (ESPIPE) nor fsync (EINVAL): the
// sink writes on without them.
TEST(FileDescriptorSink, DeviceWithoutSyncTakesEverything) {
  const Descriptor fd(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  io::FileDescriptorSink sink(fd.get(), "svg", io::Durability::Fsync);
  writeInBlocks(sink, patterned(5 * chunk + 3), block);
  EXPECT_NO_THROW(sink.finish());
  EXPECT_EQ(sink.bytesWritten(), 5 * chunk + 3);
}

TEST(FileDescriptorSink, ClosedDescriptorIsReportedWithItsReason) {
  int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ::close(fd);
  io::FileDescriptorSink sink(fd, "vtu");
  const std::system_error error = systemErrorOf([&] { sink.write(std::string_view("x")); });
  EXPECT_EQ(error.code(), std::errc::bad_file_descriptor);
  EXPECT_STREQ(error.what(), "writing the vtu file failed after 0 bytes: Bad file descriptor");
}

// The one failure of fsync a test can bring about: the descriptor closed behind the sink's back
// once its bytes are written. It is told as fsync's, after every byte.
TEST(FileDescriptorSink, FailedFsyncIsReportedAsSuch) {
  const TemporaryFile file("rectmesh-fsync");
  const int fd = ::open(file.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  io::FileDescriptorSink sink(fd, "msh", io::Durability::Fsync);
  sink.write(patterned(1000));
  ::close(fd);
  const std::system_error error = systemErrorOf([&] { sink.finish(); });
  EXPECT_EQ(error.code(), std::errc::bad_file_descriptor);
  EXPECT_STREQ(error.what(),
               "writing the msh file failed at its fsync after 1000 bytes: Bad file descriptor");
  EXPECT_EQ(systemErrorOf([&] { sink.finish(); }).code(), std::errc::bad_file_descriptor);
}

// Takes limit bytes, then refuses every write; or takes everything and fails its flush.
class FailingBuffer : public std::streambuf {
 public:
  explicit FailingBuffer(std::size_t limit, bool failFlush = false)
      : room(limit), flushFails(failFlush) {}

 protected:
  std::streamsize xsputn(const char* /*text*/, std::streamsize count) override {
    const auto taken = std::min(room, static_cast<std::size_t>(count));
    room -= taken;
    return static_cast<std::streamsize>(taken);
  }
  int sync() override { return flushFails ? -1 : 0; }

 private:
  std::size_t room;
  bool flushFails;
};

std::string runtimeErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "";
}

TEST(StreamSink, StreamGetsEveryBlock) {
  std::ostringstream out;
  io::StreamSink sink(out, "vtk");
  const std::string data = patterned(3 * block + 5);
  writeInBlocks(sink, data, block);
  sink.write({});
  sink.finish();
  EXPECT_TRUE(out.str() == data);
  EXPECT_EQ(sink.bytesWritten(), data.size());
}

TEST(StreamSink, FailuresNameTheFileAndWhatFailed) {
  const std::string data = patterned(300);
  {
    FailingBuffer buffer(250);
    std::ostream out(&buffer);
    io::StreamSink sink(out, "msh");
    EXPECT_EQ(runtimeErrorOf([&] { writeInBlocks(sink, data, 100); }),
              "writing the msh file failed after 200 bytes: the stream refused a write");
    EXPECT_NE(runtimeErrorOf([&] { sink.finish(); }), "") << "a failed sink finished";
  }
  {
    FailingBuffer buffer(250);
    std::ostream out(&buffer);
    out.exceptions(std::ios::badbit | std::ios::failbit);
    io::StreamSink sink(out, "msh");
    EXPECT_EQ(runtimeErrorOf([&] { writeInBlocks(sink, data, 100); }),
              "writing the msh file failed after 200 bytes: the stream refused a write");
  }
  {
    // A stream with room for exactly the file takes all of it.
    FailingBuffer buffer(300);
    std::ostream out(&buffer);
    io::StreamSink sink(out, "msh");
    EXPECT_EQ(runtimeErrorOf([&] {
                writeInBlocks(sink, data, 100);
                sink.finish();
              }),
              "");
    EXPECT_EQ(sink.bytesWritten(), 300U);
  }
  {
    FailingBuffer buffer(1000, true);
    std::ostream out(&buffer);
    io::StreamSink sink(out, "inp");
    sink.write(data);
    EXPECT_EQ(runtimeErrorOf([&] { sink.finish(); }),
              "writing the inp file failed after 300 bytes: flushing the stream failed");
  }
  {
    std::ostream out(nullptr);
    EXPECT_EQ(runtimeErrorOf([&] { io::StreamSink sink(out, "svg"); }),
              "writing the svg file failed after 0 bytes: the stream is not good to write to");
  }
}

TEST(DiscardingSink, CountsTheBytes) {
  rectmesh::bench::DiscardingSink sink;
  writeInBlocks(sink, patterned(2 * block + 7), block);
  sink.finish();
  EXPECT_EQ(sink.bytes(), 2 * block + 7);
}

}  // namespace
