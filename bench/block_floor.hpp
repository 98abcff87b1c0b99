#pragma once

// What the benchmarks of the structured descriptions' blocks share: blocks of 4096 taken in turn
// from all over a mesh, each filled by the description or by its floor (a plain loop filling the
// same array), the time per item, and the summary of each against its floor.

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <vector>

#include "run_recorder.hpp"

namespace rectmesh::bench {

inline constexpr std::size_t blockLength = 4096;

/// The first number (from 0) of the next block of blockLength among total, stepping by a stride
/// that is no multiple of a row or a plane.
struct BlockStarts {
  std::int64_t total = 0;
  std::int64_t next = 0;
  std::int64_t operator()() {
    const std::int64_t first = next;
    next = (next + std::int64_t{7919} * 13) % (total - static_cast<std::int64_t>(blockLength));
    return first;
  }
};

/// Items per second and seconds per item, of blockLength items an iteration.
void perBlock(benchmark::State& state);

/// The benchmark's loop: fill(first, block) for the start (from 0) of each next block among
/// total, the block kept from being optimized away; the same for a description and its floor.
/// Each of the block's items takes width entries of it (an element's nodes, flat).
template <typename Item, typename Fill>
void timeBlocks(benchmark::State& state, std::int64_t total, Fill fill, std::size_t width = 1) {
  std::vector<Item> block(blockLength * width);
  BlockStarts starts{total};
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    fill(starts(), std::span<Item>(block));
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  perBlock(state);
}

/// A benchmark and the floor it is held against, by name.
struct Ratio {
  const char* name;
  const char* floor;
};

/// For each ratio, under each of the two arguments 0 and 1 (named by arguments), the benchmark's
/// time against its floor's, a line each; what did not run is left out.
void printRatios(const RunRecorder& runs, std::ostream& out, std::span<const Ratio> ratios,
                 const std::array<const char*, 2>& arguments);

}  // namespace rectmesh::bench
