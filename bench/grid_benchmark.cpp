// rectmesh-grid on 10^6 elements, the whole run (parse, describe the grid, figures, write through
// a synced temporary, put in place, summary) against the floor: the same bytes written once to a
// file in the same folder in 256 KiB blocks, synced and not, per format on 1 and 8 threads.
//
// Then the program's peak resident memory at 10^4, 10^6 and 10^8 elements: rectmesh-grid itself
// is started as a child writing binary legacy VTK into /dev/null, and its VmHWM is read with
// wait4's rusage (ru_maxrss), so that nothing of this process counts.
//
// Files go to $TMPDIR (or /tmp): give it a folder on the disk to be measured.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/structured_grid.hpp>

#include "grid_options.hpp"
#include "grid_run.hpp"
#include "run_recorder.hpp"

extern char** environ;  // NOLINT(readability-redundant-declaration): posix_spawn passes it on

namespace {

namespace io = rectmesh::io;

constexpr std::int64_t side = 1000;  // side × side elements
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

std::filesystem::path scratchFolder() {
  const char* const tmp = std::getenv("TMPDIR");  // NOLINT(concurrency-mt-unsafe)
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

std::filesystem::path outputFile(const Case& c) {
  return scratchFolder() /
         ("rectmesh-grid-benchmark." + std::string(io::formatExtension(c.format)));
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

void wholeRun(benchmark::State& state) {
  const Case& c = cases.at(static_cast<std::size_t>(state.range(0)));
  const std::string threads = std::to_string(state.range(1));
  state.SetLabel(c.name);
  const std::string size = std::to_string(side);
  const std::string path = outputFile(c).string();
  std::vector<const char*> arguments{
      "rectmesh-grid", size.c_str(),    size.c_str(), "--format",  formatName(c.format).data(),
      "--threads",     threads.c_str(), "-o",         path.c_str()};
  if (c.binary) {
    arguments.push_back("--binary");
  }
  // The run as users get it, figures included, with the summary sent to /dev/null.
  const Descriptor null(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  const int savedOutput = ::dup(STDOUT_FILENO);
  std::cout.flush();
  ::dup2(null.get(), STDOUT_FILENO);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    const auto commandLine = rectmesh::grid::parseCommandLine(arguments);
    const auto* options = std::get_if<rectmesh::grid::GridOptions>(&commandLine);
    if (options == nullptr || rectmesh::grid::runGrid(*options) != 0) {
      state.SkipWithError("the run failed");
      break;
    }
  }
  ::dup2(savedOutput, STDOUT_FILENO);
  ::close(savedOutput);
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
  std::filesystem::remove(path);
}

// The file's bytes, made once in memory.
std::string fileBytes(const Case& c) {
  const rectmesh::StructuredGrid grid(rectmesh::NumberingRule::Rows,
                                      rectmesh::AxisLines::uniform(side, 0, side),
                                      rectmesh::AxisLines::uniform(side, 0, side));
  std::ostringstream text;
  io::StreamSink sink(text, c.name);
  io::WriteOptions options;
  options.binary = c.binary;
  options.threads = 8;
  io::writeMesh(sink, c.format, io::GridSource(grid), options);
  return std::move(text).str();
}

// The floor: the bytes written once, a block at a time, into a new file; synced when asked.
void floorWrite(benchmark::State& state) {
  const Case& c = cases.at(static_cast<std::size_t>(state.range(0)));
  const bool synced = state.range(1) != 0;
  state.SetLabel(std::string(c.name) + (synced ? " fsync" : " no sync"));
  const std::string bytes = fileBytes(c);
  const std::filesystem::path path = outputFile(c).string() + ".floor";
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    const Descriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));  // NOLINT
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
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
  std::filesystem::remove(path);
}

// rectmesh-grid run as a grandchild, under a small program of its own that reports its peak
// resident memory (a child's ru_maxrss would count this process too); in MiB, or nothing if it
// failed.
std::optional<double> childPeakMebibytes(const std::string& rows, const std::string& columns) {
  std::vector<std::string> words{RECTMESH_PEAK_MEMORY,
                                 RECTMESH_GRID_PROGRAM,
                                 rows,
                                 columns,
                                 "--binary",
                                 "--quiet",
                                 "--format",
                                 "vtk",
                                 "-o",
                                 "/dev/null"};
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
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(report[1]);
  std::string text;
  std::array<char, 64> chunk{};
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
  return std::stod(text) / 1024.0;  // ru_maxrss is in KiB
}

// 10^4, 10^6 and 10^8 elements as 100 × 100, 1000 × 1000 and 10000 × 10000.
void peakMemory(benchmark::State& state) {
  const std::string sideText = std::to_string(state.range(0));
  std::optional<double> peak;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    peak = childPeakMebibytes(sideText, sideText);
    if (!peak) {
      state.SkipWithError("rectmesh-grid failed");
      break;
    }
  }
  if (peak) {
    state.counters["peak_MiB"] = *peak;
  }
}

BENCHMARK(wholeRun)
    ->ArgsProduct({benchmark::CreateDenseRange(0, cases.size() - 1, 1), {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(floorWrite)
    ->ArgsProduct({benchmark::CreateDenseRange(0, cases.size() - 1, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(peakMemory)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

std::string key(const char* benchmark, std::size_t format, std::int64_t second) {
  return std::string(benchmark) + "/" + std::to_string(format) + "/" + std::to_string(second);
}

// The whole run's time against the floor's, per format and thread count.
void printSummary(const rectmesh::bench::RunRecorder& runs, std::ostream& out) {
  out << "\nSummary (10^6 elements, files in " << scratchFolder().string()
      << ")\n\n| format | run 1 thread ms | run 8 threads ms | floor fsync ms | floor no sync ms "
         "| 8 threads against floor fsync |\n|---|---|---|---|---|---|\n"
      << std::fixed << std::setprecision(0);
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const auto one = runs.seconds(key("wholeRun", k, 1));
    const auto eight = runs.seconds(key("wholeRun", k, 8));
    const auto synced = runs.seconds(key("floorWrite", k, 1));
    const auto unsynced = runs.seconds(key("floorWrite", k, 0));
    if (!one || !eight || !synced || !unsynced) {
      continue;
    }
    out << "| " << cases.at(k).name << " | " << *one * 1e3 << " | " << *eight * 1e3 << " | "
        << *synced * 1e3 << " | " << *unsynced * 1e3 << " | " << std::setprecision(2)
        << *eight / *synced << std::setprecision(0) << " |\n";
  }
  out << "\n| elements | peak resident MiB (binary VTK into /dev/null) |\n|---|---|\n"
      << std::setprecision(1);
  for (const std::int64_t n : {100, 1000, 10000}) {
    const auto peak = runs.counter("peakMemory/" + std::to_string(n), "peak_MiB");
    if (peak) {
      out << "| " << n * n << " | " << *peak << " |\n";
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return rectmesh::bench::runBenchmarks(argc, argv, "rectmesh_grid_benchmark", printSummary);
}
