// Cost of numbering, generating and tearing down meshes, and the memory a live element takes;
// ends with a summary of the figures the README quotes, worked out from the runs.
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
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>

#include <rectmesh/elements/rect_element.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/mesh/numerator.hpp>

#include "run_recorder.hpp"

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

// Destruction of a generated mesh alone: every element reports as it goes.
void teardown(benchmark::State& state) {
  const DiscardedCout discarded;
  const auto elements = static_cast<std::int32_t>(state.range(0));
  std::optional<ElementMesh<RectElement>> mesh;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    state.PauseTiming();
    mesh.emplace(elements / meshColumns, meshColumns);
    mesh->generate();
    state.ResumeTiming();
    mesh.reset();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * elements);
  state.counters["s_per_element"] = benchmark::Counter(
      elements, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(teardown)->RangeMultiplier(10)->Range(1'000, 1'000'000)->Unit(benchmark::kMicrosecond);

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

// What an element carries: its four node numbers.
constexpr double payloadBytes = rectmesh::NodesPerElement * sizeof(rectmesh::NodeNumber);

// The allocator chunk that holds an element's node block.
double nodeChunkBytes() {
  // NOLINTNEXTLINE(cppcoreguidelines-no-malloc): measures the allocator itself
  void* block = std::malloc(static_cast<std::size_t>(payloadBytes));
  const std::size_t chunk = malloc_usable_size(block) + sizeof(std::size_t);
  std::free(block);  // NOLINT(cppcoreguidelines-no-malloc)
  return static_cast<double>(chunk);
}

// What the element's layout cannot go below: the element itself (dispatch pointer and two lists)
// and the allocator chunk of its node block.
double floorBytesPerElement() {
  return static_cast<double>(sizeof(RectElement)) + nodeChunkBytes();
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

// Prints the README's figures as a table, each from the runs that hold its inputs; a figure
// whose benchmarks were filtered out is left out.
void printSummary(const rectmesh::bench::RunRecorder& runs, std::ostream& out) {
  const auto perElement = [&runs](const std::string& name) {
    return runs.counter(name, "s_per_element");
  };
  const auto memory = [&runs](const std::string& kind) {
    return runs.counter("bytesPerElement/1000000", kind + "_B_per_element");
  };
  const std::string floor = std::to_string(static_cast<int>(floorBytesPerElement()));
  const std::string layout = std::to_string(sizeof(RectElement));
  const std::string chunk = std::to_string(static_cast<int>(nodeChunkBytes()));
  const std::string payload = std::to_string(static_cast<int>(payloadBytes));

  out << "\nSummary\n\n| figure | result |\n|---|---|\n" << std::fixed;
  const auto ratio = [&out](const std::string& figure, std::optional<double> part,
                            std::optional<double> whole, const std::string& wholeText = "") {
    if (!part || !whole || *whole <= 0.0) {
      return;
    }
    out << "| " << figure << " | ";
    if (wholeText.empty()) {
      out << std::setprecision(2) << *part / *whole;
    } else {
      out << std::setprecision(1) << *part << " / " << wholeText << " = " << std::setprecision(2)
          << *part / *whole;
    }
    out << " |\n";
  };
  ratio("cost per element of `generate`, 10^6 against 10^3 elements",
        perElement("generate/1000000"), perElement("generate/1000"));
  ratio("`numberNodes` against one element's turn in `generate` (10^3 elements)",
        runs.seconds("numberNodes"), perElement("generate/1000"));
  ratio("cost per element of the teardown, 10^6 against 10^3 elements",
        perElement("teardown/1000000"), perElement("teardown/1000"));
  ratio("teardown against `generate`, per element of 10^6", perElement("teardown/1000000"),
        perElement("generate/1000000"));
  ratio("heap bytes per live element against the payload", memory("heap"), payloadBytes, payload);
  ratio("heap bytes per live element against the layout's floor", memory("heap"),
        floorBytesPerElement(), floor);
  ratio("resident bytes per live element against the payload", memory("resident"), payloadBytes,
        payload);
  ratio("resident bytes per live element against the layout's floor", memory("resident"),
        floorBytesPerElement(), floor);
  out << "\npayload: " << payload << " bytes (" << rectmesh::NodesPerElement
      << " node numbers); layout's floor: " << floor << " bytes (the " << layout
      << "-byte element and the " << chunk << "-byte allocator chunk of its node block)\n";
}

}  // namespace

int main(int argc, char** argv) {
  // The benchmark starts this program again as the probe of a fresh process's peak memory.
  if (argc == 2 && std::string_view(argv[1]).rfind(probeFlag, 0) == 0) {
    try {
      return probePeakResident(std::stoi(std::string(argv[1] + probeFlag.size())));
    } catch (const std::exception& error) {
      std::cerr << "rectmesh_benchmark: " << error.what() << std::endl;
      return 2;
    }
  }
  return rectmesh::bench::runBenchmarks(argc, argv, "rectmesh_benchmark", printSummary);
}
