// Speed of the block pipeline: numbers formatted with std::to_chars into blocks on 1, 2, 4 and 8
// threads, into a sink that only counts, against the floor of copying the same bytes from a
// ready buffer into the sink in the same blocks on one thread; and the file descriptor sink with
// its writeback hints and final fsync against the floor of plain 256 KiB writes and an fsync,
// on /tmp (a disk) and /dev/shm (memory).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <iomanip>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/pipeline/block_buffer.hpp>
#include <rectmesh/io/pipeline/ordered_blocks.hpp>

#include "discarding_sink.hpp"
#include "run_recorder.hpp"

namespace {

namespace io = rectmesh::io;

// Block i covers the numbers from i * 32768 up to but not including (i + 1) * 32768, so block 1
// starts at 32768. No block needs another's result, which lets them be formatted in any order on
// any thread.
constexpr std::uint64_t numbersPerBlock = 32768;
constexpr std::uint64_t blockCount = 256;  // 2^23 numbers, about 90 MB of integers

// Indexed by the benchmarks' first argument. The order has to match the branches of formatBlock,
// where 0 writes integers and anything else doubles.
constexpr std::array<const char*, 2> kinds{"integers", "doubles"};
// The 1 has to stay in the list: printSummary takes the one-thread run as the base of the speed-up
// and skips every row of a kind without it.
constexpr std::array<unsigned, 4> threadCounts{1, 2, 4, 8};

// Block index of kind: numbers the size of node numbers of a 10^9-element mesh, or coordinates
// that take all 17 digits, one a line.
void formatBlock(int kind, std::uint64_t index, io::BlockBuffer& buffer) {
  const std::uint64_t first = index * numbersPerBlock;
  if (kind == 0) {
    for (std::uint64_t n = first; n < first + numbersPerBlock; ++n) {
      // Runs from 123456789 at n = 0 to 182177038 at n = 8388607, the last number of the last
      // block, so every value has nine digits.
      buffer.integer(n * 7U + 123456789U);
      buffer.character('\n');
    }
  } else {
    for (std::uint64_t n = first; n < first + numbersPerBlock; ++n) {
      // The length changes from line to line: n = 7000 gives exactly 1, n = 1 a long fraction. The
      // size of such a block is known only once it has been formatted.
      buffer.shortest(static_cast<double>(n) / 7.0e3);
      buffer.character('\n');
    }
  }
}

// The whole output of kind, formatted once, with where each block ends.
struct Ready {
  std::string bytes;
  // Exclusive byte offsets into bytes: block i runs from ends[i - 1], or 0 for the first, up to
  // ends[i].
  std::vector<std::size_t> ends;
};

// Both kinds are built on the first call, whichever is asked for, and kept until the program ends,
// so the reference stays valid. That first call formats everything and belongs outside any timed
// loop.
const Ready& ready(int kind) {
  static const std::array<Ready, 2> made = [] {
    std::array<Ready, 2> all;
    for (int k = 0; k < 2; ++k) {
      io::BlockBuffer buffer;
      for (std::uint64_t index = 0; index < blockCount; ++index) {
        // formatBlock does not empty the buffer itself; without this a block would carry the text
        // of those before it.
        buffer.clear();
        formatBlock(k, index, buffer);
        all.at(static_cast<std::size_t>(k)).bytes.append(buffer.bytes().data(), buffer.size());
        all.at(static_cast<std::size_t>(k))
            .ends.push_back(all.at(static_cast<std::size_t>(k)).bytes.size());
      }
    }
    return all;
  }();
  return made.at(static_cast<std::size_t>(kind));
}

void formatBlocks(benchmark::State& state) {
  const auto kind = static_cast<int>(state.range(0));
  const auto threads = static_cast<unsigned>(state.range(1));
  state.SetLabel(kinds.at(static_cast<std::size_t>(kind)));
  std::uint64_t bytes = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    rectmesh::bench::DiscardingSink sink;
    io::writeOrderedBlocks(
        sink, blockCount,
        [kind](std::uint64_t index, io::BlockBuffer& buffer) { formatBlock(kind, index, buffer); },
        {.threads = threads, .progress = {}});
    // The sink is new in each iteration, so this is the size of one whole output and not a running
    // sum; the rate below multiplies it by the iterations.
    bytes = sink.bytes();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// The same bytes copied block by block from the ready buffer into a reused block buffer and
// handed to the sink.
void copyFloor(benchmark::State& state) {
  const auto kind = static_cast<int>(state.range(0));
  state.SetLabel(kinds.at(static_cast<std::size_t>(kind)));
  // Fetched before the loop, so that building the text does not count as copying time.
  const Ready& text = ready(kind);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    rectmesh::bench::DiscardingSink sink;
    io::BlockBuffer buffer;
    std::size_t start = 0;
    for (const std::size_t end : text.ends) {
      buffer.clear();
      // With ends of 10 and 25, the first turn copies bytes 0 to 9 and the second bytes 10 to 24.
      buffer.text(std::string_view(text.bytes).substr(start, end - start));
      sink.write(buffer.bytes());
      start = end;
    }
    benchmark::DoNotOptimize(sink.bytes());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.bytes.size()));
}

// Registers each kind with each thread count, kind first; formatBlocks reads the arguments in that
// order and printSummary builds its names in it.
void formatArguments(benchmark::internal::Benchmark* benchmark) {
  for (int kind = 0; kind < 2; ++kind) {
    for (const unsigned threads : threadCounts) {
      benchmark->Args({kind, static_cast<int>(threads)});
    }
  }
}

// Wall time is used because CPU time is by default that of the main thread alone, which would
// leave out work done on other threads.
BENCHMARK(formatBlocks)->Apply(formatArguments)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(copyFloor)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr std::array<const char*, 2> places{"/tmp", "/dev/shm"};
constexpr std::size_t fileBytes = std::size_t{256} << 20;
// fileBytes has to remain a multiple of this: both file benchmarks hand over a full block at every
// step, 1024 of them here, and a shorter last one would be read past the end of the content.
constexpr std::size_t floorBlock = std::size_t{256} << 10;

// Made once, on the first call, and shared by both file benchmarks, which fetch it before their
// timed loops. The letters repeat every 26 bytes.
const std::string& fileContent() {
  static const std::string content = [] {
    std::string bytes(fileBytes, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<char>('a' + i % 26);
    }
    return bytes;
  }();
  return content;
}

// A file in place, made anew by each iteration and removed at the end.
class BenchFile {
 public:
  // The process id keeps two runs at the same time from writing to one file.
  explicit BenchFile(const char* place)
      : path(std::string(place) + "/rectmesh-pipeline-bench-" + std::to_string(::getpid())) {}
  BenchFile(const BenchFile&) = delete;
  BenchFile& operator=(const BenchFile&) = delete;
  BenchFile(BenchFile&&) = delete;
  BenchFile& operator=(BenchFile&&) = delete;
  ~BenchFile() { ::unlink(path.c_str()); }

  // Removing the old file first makes each iteration write a new one instead of truncating the
  // last. This happens inside the timed loop, alike for sink and floor. The caller owns the
  // descriptor and has to close it.
  [[nodiscard]] int create() const {
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
      throw std::system_error(errno, std::generic_category(), "creating " + path);
    }
    return fd;
  }

 private:
  std::string path;
};

void fileSink(benchmark::State& state) {
  const char* place = places.at(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(place);
  const std::string& content = fileContent();
  const BenchFile file(place);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    const int fd = file.create();
    io::FileDescriptorSink sink(fd, "benchmark", io::Durability::Fsync);
    for (std::size_t at = 0; at < content.size(); at += floorBlock) {
      sink.write(std::span(content).subspan(at, floorBlock));
    }
    // Has to come before the close, while the descriptor is still open. It is timed, as the
    // floor's fsync is.
    sink.finish();
    ::close(fd);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(content.size()));
}

void fileFloor(benchmark::State& state) {
  const char* place = places.at(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(place);
  const std::string& content = fileContent();
  const BenchFile file(place);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    const int fd = file.create();
    for (std::size_t at = 0; at < content.size(); at += floorBlock) {
      if (::write(fd, content.data() + at, floorBlock) != static_cast<ssize_t>(floorBlock)) {
        throw std::system_error(errno, std::generic_category(), "write");
      }
    }
    // Part of the timed work: without it the floor could end with the data still in the page cache
    // and would not compare with a sink that syncs.
    if (::fsync(fd) != 0) {
      throw std::system_error(errno, std::generic_category(), "fsync");
    }
    ::close(fd);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(content.size()));
}

BENCHMARK(fileSink)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(fileFloor)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Builds the name a run is looked up by: "formatBlocks" with 1 and 8 gives "formatBlocks/1/8".
std::string name(const char* function, std::initializer_list<std::int64_t> arguments) {
  std::string text = function;
  for (const std::int64_t argument : arguments) {
    text += "/";
    text += std::to_string(argument);
  }
  return text;
}

void printSummary(const rectmesh::bench::RunRecorder& runs, std::ostream& out) {
  out << "\nSummary: formatting into blocks (" << blockCount << " blocks of " << numbersPerBlock
      << " numbers) against copying the same bytes on one thread\n\n"
         "| numbers | threads | MB/s | time against the floor | speed-up over 1 thread |\n"
         "|---|---|---|---|---|\n"
      << std::fixed;
  for (int kind = 0; kind < 2; ++kind) {
    const std::optional<double> floor = runs.seconds(name("copyFloor", {kind}));
    const std::optional<double> single = runs.seconds(name("formatBlocks", {kind, 1}));
    // Formats both kinds here if no copyFloor run has done so already.
    const double megabytes = static_cast<double>(ready(kind).bytes.size()) / 1e6;
    for (const unsigned threads : threadCounts) {
      const std::optional<double> time = runs.seconds(name("formatBlocks", {kind, threads}));
      // A run left out by the command line's filter has no time, so its row is dropped; the
      // table's head is printed regardless.
      if (!time || !floor || !single) {
        continue;
      }
      // With 0.5 s for this run, 0.25 s for the floor and 2 s on one thread, the last two columns
      // read 2.00 and 4.00. The floor stays single-threaded in every row, so the first of them can
      // fall below 1.
      out << "| " << kinds.at(static_cast<std::size_t>(kind)) << " | " << threads << " | "
          << std::setprecision(0) << megabytes / *time << " | " << std::setprecision(2)
          << *time / *floor << " | " << *single / *time << " |\n";
    }
  }
  out << "\nSummary: the file descriptor sink (writeback hints, fsync) against 256 KiB writes "
         "and an fsync, "
      << fileBytes / (std::size_t{1} << 20) << " MiB\n\n"
      << "| place | MB/s | floor MB/s | time against the floor |\n|---|---|---|---|\n";
  for (int place = 0; place < 2; ++place) {
    const std::optional<double> sink = runs.seconds(name("fileSink", {place}));
    const std::optional<double> floor = runs.seconds(name("fileFloor", {place}));
    if (!sink || !floor) {
      continue;
    }
    // Decimal megabytes, about 268.4 for the 256 MiB in the heading; a sink time of 0.5 s shows as
    // 537 MB/s.
    const double megabytes = static_cast<double>(fileBytes) / 1e6;
    out << "| " << places.at(static_cast<std::size_t>(place)) << " | " << std::setprecision(0)
        << megabytes / *sink << " | " << megabytes / *floor << " | " << std::setprecision(2)
        << *sink / *floor << " |\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  return rectmesh::bench::runBenchmarks(argc, argv, "rectmesh_pipeline_benchmark", printSummary);
}
