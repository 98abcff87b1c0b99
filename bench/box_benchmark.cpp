// Boxes of hexahedra written by the library (writeMesh of a StructuredSource<3>), each run a
// process of its own (write_path.cpp) under a small program that reads its peak resident memory
// (peak_memory.cpp).
//
// Binary VTU and binary MSH 4.1 into a sink that only counts, on the machine's cores, beside a
// rectangle of quadrilaterals in the same format, so that the box's cost per byte can be set
// against the rectangle's; every format but SVG into that sink on 1 and 8 threads and the
// machine's cores; and binary VTU and binary MSH 4.1 into a new file on the disk (a folder of the
// build) synced at the end, against the floor: the same bytes, ready in memory, written once to a
// new file in the same folder in 256 KiB blocks, with and without an fsync.
//
// By default small boxes (64^3 into the sink and on the disk, 32^3 by threads), which CI's short
// run takes. --large: 512^3 into the sink (1.34 × 10^8 hexahedra, about 13 GB as binary VTU),
// 128^3 by threads and 256^3 on the disk (about 1.6 GB a file, with as much again in memory for
// the floor); a few minutes.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <iomanip>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <rectmesh/io/mesh_format.hpp>

#include "child_run.hpp"
#include "file_floor.hpp"
#include "format_cases.hpp"
#include "result_table.hpp"
#include "run_recorder.hpp"

namespace {

namespace io = rectmesh::io;
using rectmesh::bench::add;
using rectmesh::bench::RunRecorder;

using Case = rectmesh::bench::FormatCase;

// Every format but SVG, the last.
constexpr std::array<Case, 8> cases = [] {
  std::array<Case, 8> every{};
  std::copy_n(rectmesh::bench::formatCases.begin(), every.size(), every.begin());
  return every;
}();

// The two the goals are about.
constexpr std::array<Case, 2> binaryCases{{cases[1], cases[5]}};

struct Sizes {
  std::int64_t counted;    // the box into the sink that only counts
  std::int64_t rectangle;  // the rectangle beside it
  std::int64_t threaded;   // the box by threads
  std::int64_t disk;       // the box on the disk
};

Sizes sizesRun(bool large) { return large ? Sizes{512, 10000, 128, 256} : Sizes{64, 1000, 32, 64}; }

bool holds(const Case& c, std::int64_t side) { return rectmesh::bench::holds(c, side, 3); }

std::vector<std::string> writePathWords(const char* path, const Case& c, std::int64_t side,
                                        unsigned threads) {
  return {RECTMESH_WRITE_PATH,
          path,
          std::string(formatName(c.format)),
          c.binary ? "binary" : "ascii",
          std::to_string(side),
          std::to_string(threads)};
}

std::filesystem::path benchFile(const char* folder, const Case& c, const char* suffix) {
  return std::filesystem::path(folder) /
         ("rectmesh-box-benchmark-" + std::to_string(::getpid()) + "." +
          std::string(io::formatExtension(c.format)) + suffix);
}

std::string countedName(const Case& c, std::int64_t side, unsigned threads) {
  return std::string("counted/") + c.name + "/" + std::to_string(side) + "/" +
         std::to_string(threads);
}

std::string rectangleName(const Case& c, std::int64_t side) {
  return std::string("rectangle/") + c.name + "/" + std::to_string(side);
}

std::string diskName(const Case& c, std::int64_t side) {
  return std::string("disk/") + c.name + "/" + std::to_string(side);
}

std::string floorName(const Case& c, std::int64_t side, bool synced) {
  return std::string("floor/") + c.name + "/" + std::to_string(side) +
         (synced ? "/fsync" : "/no-sync");
}

void counted(benchmark::State& state, const Case& c, const char* path, std::int64_t side,
             unsigned threads) {
  rectmesh::bench::recordChild(state, RECTMESH_PEAK_MEMORY, writePathWords(path, c, side, threads));
}

// The library into a new file on the disk, synced; the file is removed after each run, outside
// the child's time.
void onDisk(benchmark::State& state, const Case& c, std::int64_t side) {
  const std::filesystem::path file = benchFile(RECTMESH_BENCH_DISK, c, "");
  std::vector<std::string> words = writePathWords("box", c, side, rectmesh::bench::cores());
  words.push_back(file.string());
  rectmesh::bench::recordChild(state, RECTMESH_PEAK_MEMORY, words,
                               [&file] { std::filesystem::remove(file); });
}

// The box's file, made once by the library in /dev/shm and read into memory; only the last
// case's are kept.
const std::string& fileBytes(const Case& c, std::int64_t side) {
  static std::string bytes;
  static std::string made;
  const std::string wanted = std::string(c.name) + "/" + std::to_string(side);
  if (made != wanted) {
    bytes.clear();
    bytes.shrink_to_fit();
    made.clear();
    const std::filesystem::path file = benchFile("/dev/shm", c, ".source");
    std::vector<std::string> words = writePathWords("box", c, side, rectmesh::bench::cores());
    words.push_back(file.string());
    const bool wrote = rectmesh::bench::runUnderPeakMemory(RECTMESH_PEAK_MEMORY, words).has_value();
    if (wrote) {
      bytes = rectmesh::bench::fileContents(file);
    }
    std::filesystem::remove(file);
    if (!wrote) {
      throw std::runtime_error("write_path could not make the floor's bytes");
    }
    made = wanted;
  }
  return bytes;
}

void floorWrite(benchmark::State& state, const Case& c, std::int64_t side, bool synced) {
  rectmesh::bench::writeFloor(state, fileBytes(c, side),
                              benchFile(RECTMESH_BENCH_DISK, c, ".floor"), synced);
}

void once(benchmark::internal::Benchmark* benchmark) {
  benchmark->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
}

void registerAll(const Sizes& sizes) {
  for (const Case& c : binaryCases) {
    once(add(countedName(c, sizes.counted, rectmesh::bench::cores()), counted, c, "box",
             sizes.counted, rectmesh::bench::cores()));
    once(add(rectangleName(c, sizes.rectangle), counted, c, "streamed", sizes.rectangle,
             rectmesh::bench::cores()));
  }
  for (const Case& c : cases) {
    if (holds(c, sizes.threaded)) {
      for (const unsigned threads : rectmesh::bench::threadCounts()) {
        once(add(countedName(c, sizes.threaded, threads), counted, c, "box", sizes.threaded,
                 threads));
      }
    }
  }
  for (const Case& c : binaryCases) {
    for (const bool synced : {true, false}) {
      add(floorName(c, sizes.disk, synced), floorWrite, c, sizes.disk, synced)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    }
    once(add(diskName(c, sizes.disk), onDisk, c, sizes.disk));
  }
}

constexpr double peakGoal = 64.0;  // MiB
constexpr double timeGoal = 1.2;   // against the floor with fsync

void printCounted(const RunRecorder& runs, const Sizes& sizes, std::ostream& out) {
  std::ostringstream rows;
  rows << std::fixed;
  for (const Case& c : binaryCases) {
    const std::string box = countedName(c, sizes.counted, rectmesh::bench::cores());
    const std::string rectangle = rectangleName(c, sizes.rectangle);
    const auto seconds = runs.seconds(box);
    const auto bytes = runs.counter(box, "bytes");
    const auto peak = runs.counter(box, "peak_MiB");
    const auto rectangleSeconds = runs.seconds(rectangle);
    const auto rectangleBytes = runs.counter(rectangle, "bytes");
    if (!seconds || !bytes || !peak || !rectangleSeconds || !rectangleBytes) {
      continue;
    }
    const double rate = *bytes / *seconds;
    const double rectangleRate = *rectangleBytes / *rectangleSeconds;
    rows << "| " << c.name << " | " << std::setprecision(0) << *bytes << " | " << *seconds * 1e3
         << " | " << std::setprecision(2) << rate / 1e9 << " | " << std::setprecision(1) << *peak
         << " | " << std::setprecision(2) << rectangleRate / 1e9 << " | " << rectangleRate / rate
         << " | " << rectmesh::bench::verdict(*peak < peakGoal) << " |\n";
  }
  std::ostringstream head;
  head << "\n"
       << sizes.counted << "^3 box into a sink that only counts, the machine's cores, beside a "
       << sizes.rectangle << "^2 rectangle in the same format\n\n"
       << rectmesh::bench::tableHead({"format", "bytes", "ms", "GB/s", "peak MiB", "rectangle GB/s",
                                      "box time per byte against the rectangle's",
                                      "peak under 64 MiB"});
  rectmesh::bench::printTable(out, head.str(), rows.str());
}

void printThreaded(const RunRecorder& runs, const Sizes& sizes, std::ostream& out) {
  const std::vector<unsigned> threads = rectmesh::bench::threadCounts();
  std::ostringstream head;
  head << "\n"
       << sizes.threaded
       << "^3 box into a sink that only counts, by threads: milliseconds, against 1 thread, then "
          "peak "
       << "MiB\n\n";
  std::vector<std::string> columns{"format", "bytes"};
  for (const auto& [before, after] :
       {std::pair{"", ""}, std::pair{"", " against 1"}, std::pair{"peak, ", ""}}) {
    const std::vector<std::string> perThreads =
        rectmesh::bench::threadColumns(threads, before, after);
    columns.insert(columns.end(), perThreads.begin(), perThreads.end());
  }
  head << rectmesh::bench::tableHead(columns);
  std::ostringstream rows;
  rows << std::fixed;
  for (const Case& c : cases) {
    const auto single = runs.seconds(countedName(c, sizes.threaded, 1));
    const auto bytes = runs.counter(countedName(c, sizes.threaded, 1), "bytes");
    if (!single || !bytes) {
      continue;
    }
    rows << "| " << c.name << " | " << std::setprecision(0) << *bytes << " |"
         << std::setprecision(2);
    for (const unsigned t : threads) {
      const auto time = runs.seconds(countedName(c, sizes.threaded, t));
      rows << " " << std::setprecision(0) << (time ? *time * 1e3 : 0.0) << " |";
    }
    for (const unsigned t : threads) {
      const auto time = runs.seconds(countedName(c, sizes.threaded, t));
      rows << " " << std::setprecision(2) << (time ? *time / *single : 0.0) << " |";
    }
    rows << std::setprecision(1);
    for (const unsigned t : threads) {
      const auto peak = runs.counter(countedName(c, sizes.threaded, t), "peak_MiB");
      rows << " " << (peak ? *peak : 0.0) << " |";
    }
    rows << "\n";
  }
  rectmesh::bench::printTable(out, head.str(), rows.str());
}

void printDisk(const RunRecorder& runs, const Sizes& sizes, std::ostream& out) {
  std::ostringstream rows;
  rows << std::fixed;
  for (const Case& c : binaryCases) {
    const auto synced = runs.seconds(floorName(c, sizes.disk, true));
    const auto unsynced = runs.seconds(floorName(c, sizes.disk, false));
    const auto run = runs.seconds(diskName(c, sizes.disk));
    const auto bytes = runs.counter(diskName(c, sizes.disk), "bytes");
    const auto peak = runs.counter(diskName(c, sizes.disk), "peak_MiB");
    if (!synced || !unsynced || !run || !bytes || !peak) {
      continue;
    }
    rows << "| " << c.name << " | " << std::setprecision(0) << *bytes << " | " << *synced * 1e3
         << " | " << *unsynced * 1e3 << " | " << *run * 1e3 << " | " << std::setprecision(2)
         << *run / *synced << " | " << std::setprecision(1) << *peak << " | "
         << rectmesh::bench::verdict(*run / *synced <= timeGoal) << " | "
         << rectmesh::bench::verdict(*peak < peakGoal) << " |\n";
  }
  std::ostringstream head;
  head << "\n"
       << sizes.disk << "^3 box into a new file in " << RECTMESH_BENCH_DISK
       << ", synced, the machine's cores, against the floor: milliseconds\n\n"
       << rectmesh::bench::tableHead({"format", "bytes", "floor fsync", "floor no sync", "run",
                                      "run against fsync", "peak MiB", "within 1.2",
                                      "peak under 64 MiB"});
  rectmesh::bench::printTable(out, head.str(), rows.str());
}

}  // namespace

int main(int argc, char** argv) {
  const Sizes sizes = sizesRun(rectmesh::bench::takeFlag(argc, argv, "--large"));
  registerAll(sizes);
  return rectmesh::bench::runBenchmarks(argc, argv, "rectmesh_box_benchmark",
                                        [sizes](const RunRecorder& runs, std::ostream& out) {
                                          printCounted(runs, sizes, out);
                                          printThreaded(runs, sizes, out);
                                          printDisk(runs, sizes, out);
                                        });
}
