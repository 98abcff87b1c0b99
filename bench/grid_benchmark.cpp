// rectmesh-grid as users run it, against floors doing the same work with nothing else.
//
// The whole run (parse, describe the grid, figures, write through a synced temporary, put in
// place, summary) per format, on 1 and 8 threads and the machine's cores, into a folder on the
// disk (under the build directory) and into /dev/shm (a tmpfs), against the floor: the same
// bytes, ready in memory, written once to a new file in the same folder in 256 KiB blocks, with
// and without an fsync.
//
// The program's peak resident memory: rectmesh-grid runs as a grandchild under a small program
// that reads its ru_maxrss (peak_memory.cpp), writing into /dev/null, which the kernel discards,
// so that no device limits the size. And the streamed path (the grid described) against the
// materialized one (an ElementMesh with its positions and sides stored, then written), each as a
// process of its own (write_path.cpp) into a sink that only counts: its time and peak memory.
//
// By default 10^6 elements, and peak memory at 10^4 and 10^6, which CI's short run takes.
// --large adds 10^7 elements to every comparison, peak memory at 10^7, 10^8 and 10^9, and one
// run crossing 2^31 nodes (46341 × 46341 elements, binary VTU into /dev/null): a quarter of an
// hour or more, and about 2 GB of files at a time on the disk and in /dev/shm.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include <rectmesh/io/mesh_format.hpp>

#include "grid_options.hpp"
#include "grid_run.hpp"
#include "run_recorder.hpp"

extern char** environ;  // NOLINT(readability-redundant-declaration): posix_spawn passes it on

namespace {

namespace io = rectmesh::io;

constexpr std::size_t floorBlock = std::size_t{256} << 10;

struct Case {
  const char* name;
  io::Format format;
  bool binary;
};

constexpr std::array<Case, 9> cases{{{"vtu", io::Format::Vtu, false},
                                     {"vtu-binary", io::Format::Vtu, true},
                                     {"vtk", io::Format::Vtk, false},
                                     {"vtk-binary", io::Format::Vtk, true},
                                     {"msh", io::Format::Msh, false},
                                     {"msh-binary", io::Format::Msh, true},
                                     {"msh2", io::Format::Msh2, false},
                                     {"inp", io::Format::Inp, false},
                                     {"svg", io::Format::Svg, false}}};

bool holds(const Case& c, std::int64_t side) {
  try {
    io::requireWithinLimits(c.format, side, side);
    return true;
  } catch (const std::length_error&) {
    return false;
  }
}

struct Place {
  const char* name;
  const char* folder;
};

// The disk: a folder of the build; the tmpfs: memory.
constexpr std::array<Place, 2> places{{{"disk", RECTMESH_BENCH_DISK}, {"tmpfs", "/dev/shm"}}};

// Side of a square mesh of about 10^k elements.
struct Size {
  const char* name;
  std::int64_t side;
};

constexpr Size million{"10^6", 1000};
constexpr Size tenMillion{"10^7", 3163};

// 1 and 8 threads, and the machine's cores when they are another count.
std::vector<unsigned> threadCounts() {
  std::vector<unsigned> counts{1, 8};
  const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
  if (cores != 1 && cores != 8) {
    counts.push_back(cores);
  }
  return counts;
}

std::string runName(const Case& c, const Place& place, const Size& size, unsigned threads) {
  return std::string("run/") + c.name + "/" + place.name + "/" + size.name + "/" +
         std::to_string(threads);
}

std::string floorName(const Case& c, const Place& place, const Size& size, bool synced) {
  return std::string("floor/") + c.name + "/" + place.name + "/" + size.name +
         (synced ? "/fsync" : "/no-sync");
}

std::filesystem::path outputFile(const Case& c, const Place& place, const char* suffix = "") {
  return std::filesystem::path(place.folder) /
         ("rectmesh-grid-benchmark-" + std::to_string(::getpid()) + "." +
          std::string(io::formatExtension(c.format)) + suffix);
}

// A file descriptor closed on scope exit.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : fd(descriptor) {
    if (fd < 0) {
      throw std::runtime_error("cannot open a benchmark file");
    }
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&&) = delete;
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor() { ::close(fd); }
  [[nodiscard]] int get() const noexcept { return fd; }

 private:
  int fd;
};

// rectmesh-grid's words for case c at size, on threads, into path.
std::vector<std::string> gridWords(const Case& c, const Size& size, unsigned threads,
                                   const std::string& path) {
  const std::string sideText = std::to_string(size.side);
  std::vector<std::string> words{"rectmesh-grid",
                                 sideText,
                                 sideText,
                                 "--format",
                                 std::string(formatName(c.format)),
                                 "--threads",
                                 std::to_string(threads),
                                 "-o",
                                 path};
  if (c.binary) {
    words.emplace_back("--binary");
  }
  return words;
}

std::optional<rectmesh::grid::GridOptions> gridOptions(const std::vector<std::string>& words) {
  std::vector<const char*> arguments;
  arguments.reserve(words.size());
  for (const std::string& word : words) {
    arguments.push_back(word.c_str());
  }
  const auto commandLine = rectmesh::grid::parseCommandLine(arguments);
  const auto* options = std::get_if<rectmesh::grid::GridOptions>(&commandLine);
  return options == nullptr ? std::nullopt : std::optional(*options);
}

// The run as users get it, figures included, with the summary sent to /dev/null. Each iteration
// makes a new file, as the floor does: the last one is removed untimed.
void programRun(benchmark::State& state, const Case& c, const Place& place, const Size& size,
                unsigned threads) {
  const std::filesystem::path path = outputFile(c, place);
  const auto options = gridOptions(gridWords(c, size, threads, path.string()));
  if (!options) {
    state.SkipWithError("the command line was refused");
    return;
  }
  const Descriptor null(::open("/dev/null", O_WRONLY | O_CLOEXEC));  // NOLINT
  const int savedOutput = ::dup(STDOUT_FILENO);
  std::cout.flush();
  ::dup2(null.get(), STDOUT_FILENO);
  std::uintmax_t bytes = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    if (rectmesh::grid::runGrid(*options) != 0) {
      state.SkipWithError("the run failed");
      break;
    }
    state.PauseTiming();
    bytes = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
  ::dup2(savedOutput, STDOUT_FILENO);
  ::close(savedOutput);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// The file's bytes, made once by the program and read into memory; only the last case's are
// kept.
const std::string& fileBytes(const Case& c, const Size& size) {
  static std::string bytes;
  static std::string made;
  const std::string wanted = std::string(c.name) + "/" + size.name;
  if (made != wanted) {
    bytes.clear();
    bytes.shrink_to_fit();
    made.clear();
    const std::filesystem::path path = outputFile(c, places.at(1), ".source");
    std::vector<std::string> words =
        gridWords(c, size, std::max(1U, std::thread::hardware_concurrency()), path.string());
    words.emplace_back("--quiet");
    const auto options = gridOptions(words);
    if (!options || rectmesh::grid::runGrid(*options) != 0) {
      throw std::runtime_error("rectmesh-grid could not make the floor's bytes");
    }
    bytes.resize(std::filesystem::file_size(path));
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));  // NOLINT
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t got = ::read(file.get(), bytes.data() + at, bytes.size() - at);
      if (got <= 0) {
        throw std::runtime_error("cannot read the floor's bytes back");
      }
      at += static_cast<std::size_t>(got);
    }
    std::filesystem::remove(path);
    made = wanted;
  }
  return bytes;
}

// The floor: the bytes written once, a block at a time, into a new file; synced when asked.
void floorWrite(benchmark::State& state, const Case& c, const Place& place, const Size& size,
                bool synced) {
  const std::string& bytes = fileBytes(c, size);
  const std::filesystem::path path = outputFile(c, place, ".floor");
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    const Descriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));  // NOLINT
    for (std::size_t at = 0; at < bytes.size(); at += floorBlock) {
      const std::size_t count = std::min(floorBlock, bytes.size() - at);
      if (::write(file.get(), bytes.data() + at, count) != static_cast<ssize_t>(count)) {
        state.SkipWithError("a write failed");
        break;
      }
    }
    if (synced && ::fsync(file.get()) != 0) {
      state.SkipWithError("fsync failed");
    }
    state.PauseTiming();
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

struct ChildRun {
  double peakMebibytes = 0;
  double seconds = 0;
  std::string output;  // what the program wrote before the peak
};

// words run as a grandchild, under a small program of its own that reports its peak resident
// memory (a child's ru_maxrss would count this process too); nothing if it failed.
std::optional<ChildRun> runUnderPeakMemory(std::vector<std::string> words) {
  words.insert(words.begin(), RECTMESH_PEAK_MEMORY);
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  int report[2] = {-1, -1};  // NOLINT(cppcoreguidelines-avoid-c-arrays): pipe's own form
  if (::pipe(report) != 0) {
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, report[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, report[0]);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(report[1]);
  std::string text;
  std::array<char, 256> chunk{};
  for (ssize_t got = 0;
       spawned == 0 && (got = ::read(report[0], chunk.data(), chunk.size())) > 0;) {
    text.append(chunk.data(), static_cast<std::size_t>(got));
  }
  ::close(report[0]);
  int status = 0;
  if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0 || text.empty()) {
    return std::nullopt;
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  // The peak, in KiB, is the last line.
  text.pop_back();
  const std::size_t lastLine = text.rfind('\n');
  const std::size_t peakAt = lastLine == std::string::npos ? 0 : lastLine + 1;
  return ChildRun{std::stod(text.substr(peakAt)) / 1024.0, elapsed.count(), text.substr(0, peakAt)};
}

// The benchmark's time is the child's, start to end.
void recordChild(benchmark::State& state, const std::vector<std::string>& words) {
  std::optional<ChildRun> run;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    run = runUnderPeakMemory(words);
    if (!run) {
      state.SkipWithError("the child failed");
      break;
    }
    state.SetIterationTime(run->seconds);
  }
  if (run) {
    state.counters["peak_MiB"] = run->peakMebibytes;
    if (!run->output.empty()) {
      state.counters["bytes"] = std::stod(run->output);
    }
  }
}

std::string peakName(const Case& c, std::int64_t side) {
  return std::string("peak/") + c.name + "/" + std::to_string(side);
}

void peakMemory(benchmark::State& state, const Case& c, std::int64_t side) {
  const std::string sideText = std::to_string(side);
  std::vector<std::string> words{RECTMESH_GRID_PROGRAM,
                                 sideText,
                                 sideText,
                                 "--quiet",
                                 "--format",
                                 std::string(formatName(c.format)),
                                 "-o",
                                 "/dev/null"};
  if (c.binary) {
    words.emplace_back("--binary");
  }
  recordChild(state, words);
}

std::string pathName(const Case& c, const char* path, const Size& size) {
  return std::string("path/") + c.name + "/" + path + "/" + size.name;
}

void writePath(benchmark::State& state, const Case& c, const char* path, const Size& size) {
  recordChild(state, {RECTMESH_WRITE_PATH, path, std::string(formatName(c.format)),
                      c.binary ? "binary" : "ascii", std::to_string(size.side),
                      std::to_string(std::max(1U, std::thread::hardware_concurrency()))});
}

// 46341 × 46341 elements have 46342^2 = 2147580964 nodes, just beyond 2^31.
constexpr std::int64_t crossingSide = 46341;

// Registers fn(state, arguments...) as name; Google Benchmark keeps what it registers for the
// program's life. clang 14's static analyzer takes every benchmark registered at run time for a
// leak, reported inside benchmark.h where no NOLINT reaches, so it is not shown the call.
template <typename Function, typename... Arguments>
benchmark::internal::Benchmark* add(const std::string& name, Function&& fn,
                                    Arguments&&... arguments) {
#ifdef __clang_analyzer__
  static_cast<void>(name);
  static_cast<void>(fn);
  (static_cast<void>(arguments), ...);
  return nullptr;
#else
  return benchmark::RegisterBenchmark(name.c_str(), std::forward<Function>(fn),
                                      std::forward<Arguments>(arguments)...);
#endif
}

void registerComparison(const Size& size) {
  for (const Case& c : cases) {
    if (!holds(c, size.side)) {
      continue;
    }
    for (const Place& place : places) {
      for (const bool synced : {true, false}) {
        add(floorName(c, place, size, synced), floorWrite, c, place, size, synced)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
      for (const unsigned threads : threadCounts()) {
        add(runName(c, place, size, threads), programRun, c, place, size, threads)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
    }
  }
}

void registerPeaks(const std::vector<std::int64_t>& sides) {
  for (const std::int64_t side : sides) {
    for (const Case& c : cases) {
      if (holds(c, side)) {
        add(peakName(c, side), peakMemory, c, side)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
      }
    }
  }
}

void registerPaths(const Size& size) {
  for (const Case& c : cases) {
    for (const char* path : {"streamed", "materialized"}) {
      add(pathName(c, path, size), writePath, c, path, size)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime();
    }
  }
}

std::vector<Size> sizesRun(bool large) {
  return large ? std::vector<Size>{million, tenMillion} : std::vector<Size>{million};
}

void registerAll(bool large) {
  for (const Size& size : sizesRun(large)) {
    registerComparison(size);
  }
  registerPeaks({100, 1000});
  for (const Size& size : sizesRun(large)) {
    registerPaths(size);
  }
  if (large) {
    registerPeaks({3163, 10000, 31623});
    const Case& vtuBinary = cases.at(1);
    add("crossing/vtu-binary/46341", peakMemory, vtuBinary, crossingSide)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime();
  }
}

// A table's head and rows, unless no row ran.
void printTable(std::ostream& out, const std::string& head, const std::string& rows) {
  if (!rows.empty()) {
    out << head << rows;
  }
}

void printComparison(const rectmesh::bench::RunRecorder& runs, const Size& size, const Place& place,
                     std::ostream& out) {
  const std::vector<unsigned> threads = threadCounts();
  std::ostringstream head;
  head << "\n"
       << size.name << " elements, files in " << place.folder << " (" << place.name
       << "): milliseconds, then the run's time against the floor with fsync\n\n| format | floor "
          "fsync | floor no sync |";
  for (const unsigned t : threads) {
    head << " run " << t << " |";
  }
  for (const unsigned t : threads) {
    head << " " << t << " against fsync |";
  }
  head << " goal |\n|---|---|---|";
  for (std::size_t k = 0; k < 2 * threads.size() + 1; ++k) {
    head << "---|";
  }
  head << "\n";
  std::ostringstream rows;
  rows << std::fixed;
  for (const Case& c : cases) {
    const auto synced = runs.seconds(floorName(c, place, size, true));
    const auto unsynced = runs.seconds(floorName(c, place, size, false));
    if (!synced || !unsynced) {
      continue;
    }
    rows << "| " << c.name << " | " << std::setprecision(0) << *synced * 1e3 << " | "
         << *unsynced * 1e3 << " |";
    for (const unsigned t : threads) {
      const auto run = runs.seconds(runName(c, place, size, t));
      rows << " " << (run ? std::to_string(std::lround(*run * 1e3)) : "-") << " |";
    }
    rows << std::setprecision(2);
    for (const unsigned t : threads) {
      const auto run = runs.seconds(runName(c, place, size, t));
      rows << " ";
      if (run) {
        rows << *run / *synced;
      } else {
        rows << "-";
      }
      rows << " |";
    }
    // Text within 2 times the same bytes with 8 threads; binary within 1.2 times with the same
    // durability, on the threads users get by default (the machine's cores).
    const double goal = c.binary ? 1.2 : 2.0;
    const auto judged = runs.seconds(runName(c, place, size, c.binary ? threads.back() : 8));
    rows << " " << std::setprecision(1) << goal << (c.binary ? " at the cores" : " at 8") << ": "
         << (judged ? (*judged / *synced <= goal ? "met" : "missed") : "-") << " |\n";
  }
  printTable(out, head.str(), rows.str());
}

void printPeaks(const rectmesh::bench::RunRecorder& runs, std::ostream& out) {
  std::ostringstream rows;
  rows << std::fixed;
  for (const std::int64_t side : {100, 1000, 3163, 10000, 31623}) {
    for (const Case& c : cases) {
      const std::string name = peakName(c, side);
      const auto peak = runs.counter(name, "peak_MiB");
      const auto time = runs.seconds(name);
      if (peak && time) {
        rows << "| " << side * side << " | " << c.name << " | " << std::setprecision(1) << *peak
             << " | " << std::setprecision(2) << *time << " |\n";
      }
    }
  }
  printTable(out,
             "\nPeak resident memory of rectmesh-grid writing into /dev/null, the machine's "
             "cores\n\n| elements | format | peak MiB | seconds |\n|---|---|---|---|\n",
             rows.str());
  const std::string crossing = "crossing/vtu-binary/46341";
  const auto peak = runs.counter(crossing, "peak_MiB");
  const auto time = runs.seconds(crossing);
  if (peak && time) {
    out << std::fixed << "\nCrossing 2^31 nodes: " << crossingSide << " x " << crossingSide
        << " elements, " << (crossingSide + 1) * (crossingSide + 1)
        << " nodes, binary VTU into /dev/null: " << std::setprecision(1) << *time << " s, peak "
        << *peak << " MiB\n";
  }
}

void printPaths(const rectmesh::bench::RunRecorder& runs, const Size& size, std::ostream& out) {
  std::ostringstream rows;
  rows << std::fixed;
  for (const Case& c : cases) {
    const auto streamed = runs.seconds(pathName(c, "streamed", size));
    const auto materialized = runs.seconds(pathName(c, "materialized", size));
    const auto streamedPeak = runs.counter(pathName(c, "streamed", size), "peak_MiB");
    const auto materializedPeak = runs.counter(pathName(c, "materialized", size), "peak_MiB");
    const auto streamedBytes = runs.counter(pathName(c, "streamed", size), "bytes");
    const auto materializedBytes = runs.counter(pathName(c, "materialized", size), "bytes");
    if (!streamed || !materialized || !streamedPeak || !materializedPeak) {
      continue;
    }
    rows << "| " << c.name << " | " << std::setprecision(0) << *streamed * 1e3 << " | "
         << *materialized * 1e3 << " | " << std::setprecision(2) << *materialized / *streamed
         << " | " << std::setprecision(1) << *streamedPeak << " | " << *materializedPeak << " |";
    if (streamedBytes != materializedBytes) {
      rows << " (not the same bytes)";
    }
    rows << "\n";
  }
  printTable(out,
             "\nStreamed (the grid described) against materialized (an ElementMesh, its "
             "positions and sides stored), " +
                 std::string(size.name) +
                 " elements, each a process into a sink that only counts\n\n| format | streamed "
                 "ms | materialized ms | time, materialized against streamed | streamed MiB | "
                 "materialized MiB |\n|---|---|---|---|---|---|\n",
             rows.str());
}

void printSummary(const rectmesh::bench::RunRecorder& runs, std::ostream& out, bool large) {
  for (const Size& size : sizesRun(large)) {
    for (const Place& place : places) {
      printComparison(runs, size, place, out);
    }
  }
  printPeaks(runs, out);
  for (const Size& size : sizesRun(large)) {
    printPaths(runs, size, out);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool large = rectmesh::bench::takeFlag(argc, argv, "--large");
  registerAll(large);
  return rectmesh::bench::runBenchmarks(
      argc, argv, "rectmesh_grid_benchmark",
      [large](const rectmesh::bench::RunRecorder& runs, std::ostream& out) {
        printSummary(runs, out, large);
      });
}
