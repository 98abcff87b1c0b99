// Cost of numbering and generating meshes, and the memory a live element takes.
//
// Element reports go to a discarding stream buffer, so the figures hold the cost of writing them
// but not of any terminal.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>

#include <rectmesh/elements/rect_element.hpp>
#include <rectmesh/mesh/concrete_numerator.hpp>
#include <rectmesh/mesh/element_mesh.hpp>

namespace {

using rectmesh::ElementMesh;
using rectmesh::RectElement;

class DiscardingBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type character) override { return traits_type::not_eof(character); }
  std::streamsize xsputn(const char* /*text*/, std::streamsize count) override { return count; }
};

// Sends std::cout to a discarding buffer while alive; the benchmark's own report still reaches
// the terminal because it is written after the guard has gone.
class DiscardedCout {
 public:
  DiscardedCout() : saved(std::cout.rdbuf(&discard)) {}
  ~DiscardedCout() { std::cout.rdbuf(saved); }
  DiscardedCout(const DiscardedCout&) = delete;
  DiscardedCout(DiscardedCout&&) = delete;
  DiscardedCout& operator=(const DiscardedCout&) = delete;
  DiscardedCout& operator=(DiscardedCout&&) = delete;

 private:
  DiscardingBuffer discard;
  std::streambuf* saved;
};

// Meshes 100 elements wide, so that sizes differ in rows only.
constexpr std::int32_t meshColumns = 100;

void numberNodes(benchmark::State& state) {
  const rectmesh::ConcreteNumerator rule(meshColumns);
  rectmesh::NodeArray nodes{};
  std::int32_t element = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    element = element % 1'000'000 + 1;
    rule.numberNodes(element, nodes);
    benchmark::DoNotOptimize(nodes);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(numberNodes);

void generate(benchmark::State& state) {
  const DiscardedCout discarded;
  const auto elements = static_cast<std::int32_t>(state.range(0));
  ElementMesh<RectElement> mesh(elements / meshColumns, meshColumns);
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    mesh.generate();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * elements);
  state.counters["s_per_element"] = benchmark::Counter(
      elements, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(generate)->RangeMultiplier(10)->Range(1'000, 1'000'000)->Unit(benchmark::kMicrosecond);

// Heap bytes handed out by glibc's allocator, in small blocks and in mapped ones.
double heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// The process's peak resident memory, from /proc.
double peakResident() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) {
      return std::stod(line.substr(6)) * 1024.0;
    }
  }
  return 0.0;
}

constexpr std::string_view probeFlag = "--peak-resident=";

// Builds and numbers a mesh of the given number of elements (none for 0) in a fresh process, and
// writes that process's peak resident memory.
int probePeakResident(std::int32_t elements) {
  {
    const DiscardedCout discarded;
    if (elements > 0) {
      ElementMesh<RectElement> mesh(elements / meshColumns, meshColumns);
      mesh.generate();
    }
  }
  std::cout << peakResident() << std::endl;
  return 0;
}

// The peak resident memory of a fresh process of this program that builds the mesh, or 0 if the
// probe could not be run.
double freshPeakResident(std::int32_t elements) {
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string flag = std::string(probeFlag) + std::to_string(elements);
  std::array<int, 2> fds{};
  if (pipe(fds.data()) != 0) {
    return 0.0;
  }
  posix_spawn_file_actions_t actions{};
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  std::array<char*, 3> arguments{self.data(), flag.data(), nullptr};
  pid_t child = 0;
  const int spawned =
      posix_spawn(&child, self.c_str(), &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string text;
  std::array<char, 64> chunk{};
  for (ssize_t got = 0; (got = read(fds[0], chunk.data(), chunk.size())) > 0;) {
    text.append(chunk.data(), static_cast<std::size_t>(got));
  }
  close(fds[0]);
  int status = 0;
  if (spawned != 0 || waitpid(child, &status, 0) != child || status != 0 || text.empty()) {
    return 0.0;
  }
  return std::stod(text);
}

// What the layout cannot go below: the element itself (dispatch pointer and two lists) and the
// allocator chunk of its 16-byte node block.
double floorBytesPerElement() {
  // NOLINTNEXTLINE(cppcoreguidelines-no-malloc): measures the allocator itself
  void* block = std::malloc(rectmesh::NodesPerElement * sizeof(rectmesh::NodeNumber));
  const std::size_t chunk = malloc_usable_size(block) + sizeof(std::size_t);
  std::free(block);  // NOLINT(cppcoreguidelines-no-malloc)
  return static_cast<double>(sizeof(RectElement) + chunk);
}

void bytesPerElement(benchmark::State& state) {
  const DiscardedCout discarded;
  const auto elements = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    const double heapBefore = heapInUse();
    ElementMesh<RectElement> mesh(elements / meshColumns, meshColumns);
    mesh.generate();
    state.counters["heap_B_per_element"] = (heapInUse() - heapBefore) / elements;
  }
  // Peak resident memory of fresh processes: in this one, memory freed by earlier benchmarks is
  // still resident and would be counted as free.
  state.counters["resident_B_per_element"] =
      (freshPeakResident(elements) - freshPeakResident(0)) / elements;
  state.counters["floor_B_per_element"] = floorBytesPerElement();
}
BENCHMARK(bytesPerElement)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) try {
  if (argc == 2 && std::string_view(argv[1]).rfind(probeFlag, 0) == 0) {
    return probePeakResident(std::stoi(std::string(argv[1] + probeFlag.size())));
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
} catch (const std::exception& error) {
  std::cerr << "rectmesh_benchmark: " << error.what() << std::endl;
  return 2;
}
