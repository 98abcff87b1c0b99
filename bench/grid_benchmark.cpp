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
#include <utility>
#include <variant>
#include <vector>

#include <rectmesh/io/mesh_format.hpp>

#include "busy_load.hpp"
#include "child_run.hpp"
#include "file_floor.hpp"
#include "format_cases.hpp"
#include "grid_options.hpp"
#include "grid_run.hpp"
#include "result_table.hpp"
#include "run_recorder.hpp"

namespace {

namespace io = rectmesh::io;
using rectmesh::bench::add;
using rectmesh::bench::Descriptor;

using Case = rectmesh::bench::FormatCase;

constexpr const auto& cases = rectmesh::bench::formatCases;

bool holds(const Case& c, std::int64_t side) { return rectmesh::bench::holds(c, side, 2); }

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

// rectmesh-grid's words for case c at size, on threads, into path.
// Without threads, the program's default.
std::vector<std::string> gridWords(const Case& c, const Size& size, std::optional<unsigned> threads,
                                   const std::string& path) {
  const std::string sideText = std::to_string(size.side);
  std::vector<std::string> words{"rectmesh-grid",
                                 sideText,
                                 sideText,
                                 "--format",
                                 std::string(formatName(c.format)),
                                 "-o",
                                 path};
  if (threads) {
    words.emplace_back("--threads");
    words.emplace_back(std::to_string(*threads));
  }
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
    std::vector<std::string> words = gridWords(c, size, rectmesh::bench::cores(), path.string());
    words.emplace_back("--quiet");
    const auto options = gridOptions(words);
    if (!options || rectmesh::grid::runGrid(*options) != 0) {
      throw std::runtime_error("rectmesh-grid could not make the floor's bytes");
    }
    bytes = rectmesh::bench::fileContents(path);
    std::filesystem::remove(path);
    made = wanted;
  }
  return bytes;
}

// The floor: the bytes written once, a block at a time, into a new file; synced when asked.
void floorWrite(benchmark::State& state, const Case& c, const Place& place, const Size& size,
                bool synced) {
  const std::string& bytes = fileBytes(c, size);
  rectmesh::bench::writeFloor(state, bytes, outputFile(c, place, ".floor"), synced);
}

// The child's time, peak memory and bytes, under the peak program.
void recordChild(benchmark::State& state, const std::vector<std::string>& words) {
  rectmesh::bench::recordChild(state, RECTMESH_PEAK_MEMORY, words);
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
                      std::to_string(rectmesh::bench::cores())});
}

// 46341 × 46341 elements have 46342^2 = 2147580964 nodes, just beyond 2^31.
constexpr std::int64_t crossingSide = 46341;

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
      for (const unsigned threads : rectmesh::bench::threadCounts()) {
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

void printComparison(const rectmesh::bench::RunRecorder& runs, const Size& size, const Place& place,
                     std::ostream& out) {
  const std::vector<unsigned> threads = rectmesh::bench::threadCounts();
  std::ostringstream head;
  head << "\n"
       << size.name << " elements, files in " << place.folder << " (" << place.name
       << "): milliseconds, then the run's time against the floor with fsync\n\n";
  std::vector<std::string> columns{"format", "floor fsync", "floor no sync"};
  for (const auto& [before, after] : {std::pair{"run ", ""}, std::pair{"", " against fsync"}}) {
    const std::vector<std::string> perThreads =
        rectmesh::bench::threadColumns(threads, before, after);
    columns.insert(columns.end(), perThreads.begin(), perThreads.end());
  }
  columns.emplace_back("goal");
  head << rectmesh::bench::tableHead(columns);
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
    // durability, on the machine's cores (what --loaded compares is the default itself).
    const double goal = c.binary ? 1.2 : 2.0;
    const auto judged = runs.seconds(runName(c, place, size, c.binary ? threads.back() : 8));
    rows << " " << std::setprecision(1) << goal << (c.binary ? " at the cores" : " at 8") << ": "
         << (judged ? rectmesh::bench::verdict(*judged / *synced <= goal) : "-") << " |\n";
  }
  rectmesh::bench::printTable(out, head.str(), rows.str());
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
  rectmesh::bench::printTable(
      out,
      "\nPeak resident memory of rectmesh-grid writing into /dev/null, the machine's "
      "cores\n\n" +
          rectmesh::bench::tableHead({"elements", "format", "peak MiB", "seconds"}),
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
  rectmesh::bench::printTable(
      out,
      "\nStreamed (the grid described) against materialized (an ElementMesh, its "
      "positions and sides stored), " +
          std::string(size.name) + " elements, each a process into a sink that only counts\n\n" +
          rectmesh::bench::tableHead({"format", "streamed ms", "materialized ms",
                                      "time, materialized against streamed", "streamed MiB",
                                      "materialized MiB"}),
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

// --loaded: the default run against one thread and against the floor, at 10^7 elements on the
// tmpfs, on the machine as it is and beside busyCount processes that spin, which this program
// starts before each loaded round and ends after it. Every case once a round, quiet then loaded,
// rounds times; the medians.
constexpr unsigned busyCount = 24;
constexpr std::size_t rounds = 5;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The whole run as users get it, into path, which it leaves there.
double timedRun(const rectmesh::grid::GridOptions& options) {
  const Clock::time_point start = Clock::now();
  if (rectmesh::grid::runGrid(options) != 0) {
    throw std::runtime_error("a run of rectmesh-grid failed");
  }
  return secondsSince(start);
}

// The floor: bytes written in floorBlock writes to a new file at path, synced, as the program
// syncs its temporary; the file removed untimed.
double timedFloor(const std::string& bytes, const std::filesystem::path& path) {
  const Clock::time_point start = Clock::now();
  {
    const Descriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));  // NOLINT
    for (std::size_t at = 0; at < bytes.size(); at += rectmesh::bench::floorBlock) {
      const std::size_t count = std::min(rectmesh::bench::floorBlock, bytes.size() - at);
      if (::write(file.get(), bytes.data() + at, count) != static_cast<ssize_t>(count)) {
        throw std::runtime_error("a write of the floor failed");
      }
    }
    if (::fsync(file.get()) != 0) {
      throw std::runtime_error("the floor's fsync failed");
    }
  }
  const double seconds = secondsSince(start);
  std::filesystem::remove(path);
  return seconds;
}

struct LoadedTimes {
  std::vector<double> floor;
  std::vector<double> byDefault;
  std::vector<double> one;
};

double median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times.at(times.size() / 2);
}

// Each case once: the default run, its file read back untimed for the floor's bytes, the floor,
// then one thread.
void loadedRound(std::vector<LoadedTimes>& times) {
  const Place& tmpfs = places.at(1);
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases.at(k);
    if (!holds(c, tenMillion.side)) {
      continue;
    }
    const std::filesystem::path path = outputFile(c, tmpfs);
    const auto byDefault = gridOptions(gridWords(c, tenMillion, std::nullopt, path.string()));
    const auto one = gridOptions(gridWords(c, tenMillion, 1U, path.string()));
    if (!byDefault || !one) {
      throw std::runtime_error("the command line was refused");
    }
    times.at(k).byDefault.push_back(timedRun(*byDefault));
    std::string bytes = rectmesh::bench::fileContents(path);
    std::filesystem::remove(path);
    times.at(k).floor.push_back(timedFloor(bytes, outputFile(c, tmpfs, ".floor")));
    bytes.clear();
    bytes.shrink_to_fit();
    times.at(k).one.push_back(timedRun(*one));
    std::filesystem::remove(path);
  }
}

void printLoaded(const std::vector<LoadedTimes>& times, const char* condition, std::ostream& out) {
  out << "\n10^7 elements, files in /dev/shm (tmpfs), " << condition << ": medians of " << rounds
      << " interleaved rounds, milliseconds, then the default run against one thread and "
         "against the floor\n\n"
      << rectmesh::bench::tableHead({"format", "floor", "default", "1 thread", "default against 1",
                                     "default against the floor", "goal"});
  out << std::fixed;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases.at(k);
    if (times.at(k).floor.empty()) {
      continue;
    }
    const double floor = median(times.at(k).floor);
    const double byDefault = median(times.at(k).byDefault);
    const double one = median(times.at(k).one);
    // Binary: no slower than one thread (within 1.05) and within 1.2 times the floor; text
    // within 2 times the floor.
    const bool met =
        c.binary ? byDefault / one <= 1.05 && byDefault / floor <= 1.2 : byDefault / floor <= 2.0;
    out << "| " << c.name << " | " << std::setprecision(0) << floor * 1e3 << " | "
        << byDefault * 1e3 << " | " << one * 1e3 << " | " << std::setprecision(2) << byDefault / one
        << " | " << byDefault / floor << " | " << (c.binary ? "1.05 and 1.2: " : "2: ")
        << rectmesh::bench::verdict(met) << " |\n";
  }
}

int runLoaded() {
  const Descriptor null(::open("/dev/null", O_WRONLY | O_CLOEXEC));  // NOLINT
  const int savedOutput = ::dup(STDOUT_FILENO);
  std::cout.flush();
  ::dup2(null.get(), STDOUT_FILENO);  // the program's summaries
  std::vector<LoadedTimes> quiet(cases.size());
  std::vector<LoadedTimes> loaded(cases.size());
  int status = 0;
  try {
    for (std::size_t round = 0; round < rounds; ++round) {
      std::cerr << "round " << round + 1 << " of " << rounds << ": quiet\n";
      loadedRound(quiet);
      std::cerr << "round " << round + 1 << " of " << rounds << ": beside " << busyCount
                << " busy processes\n";
      const rectmesh::bench::BusyProcesses busy(busyCount);
      loadedRound(loaded);
    }
  } catch (const std::exception& error) {
    std::cerr << "rectmesh_grid_benchmark: " << error.what() << "\n";
    status = 2;
  }
  ::dup2(savedOutput, STDOUT_FILENO);
  ::close(savedOutput);
  if (status == 0) {
    printLoaded(quiet, "the machine as it is", std::cout);
    printLoaded(loaded, ("beside " + std::to_string(busyCount) + " busy processes").c_str(),
                std::cout);
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (rectmesh::bench::takeFlag(argc, argv, "--loaded")) {
    return runLoaded();
  }
  const bool large = rectmesh::bench::takeFlag(argc, argv, "--large");
  registerAll(large);
  return rectmesh::bench::runBenchmarks(
      argc, argv, "rectmesh_grid_benchmark",
      [large](const rectmesh::bench::RunRecorder& runs, std::ostream& out) {
        printSummary(runs, out, large);
      });
}
