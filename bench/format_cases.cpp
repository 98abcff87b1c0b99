/*
 * Tells whether a format can hold a mesh size, by turning the library's length_error into false,
 * and which thread counts to run.
 */
#include "format_cases.hpp"

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace rectmesh::bench {

bool holds(const FormatCase& c, std::int64_t side, int dimensions) {
  try {
    if (dimensions == 3) {
      io::requireWithinLimits(c.format, side, side, side);
    } else {
      io::requireWithinLimits(c.format, side, side);
    }
    return true;
  } catch (const std::length_error&) {
    return false;
  }
}

// hardware_concurrency may return 0 when the count is unknown.
unsigned cores() { return std::max(1U, std::thread::hardware_concurrency()); }

std::vector<unsigned> threadCounts() {
  std::vector<unsigned> counts{1, 8};
  // 16 cores give 1, 8 and 16; 8 cores give 1 and 8.
  if (cores() != 1 && cores() != 8) {
    counts.push_back(cores());
  }
  return counts;
}

}  // namespace rectmesh::bench
