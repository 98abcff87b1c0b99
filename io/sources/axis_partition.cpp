#include <rectmesh/io/sources/axis_partition.hpp>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace rectmesh::io::detail {

namespace {

// A cost term is below the product of the lengths, but three of them may add up beyond 64 bits.
__extension__ using Cost = unsigned __int128;

struct Search {
  std::span<const std::int64_t> lengths;
  std::vector<std::int64_t> shape;
  std::vector<std::int64_t> best;
  Cost bestCost = 0;

  [[nodiscard]] Cost cost() const noexcept {
    Cost sum = 0;
    for (std::size_t axis = 0; axis < lengths.size(); ++axis) {
      Cost term = static_cast<Cost>(shape[axis] - 1);
      for (std::size_t other = 0; other < lengths.size(); ++other) {
        if (other != axis) {
          term *= static_cast<Cost>(lengths[other]);
        }
      }
      sum += term;
    }
    return sum;
  }

  // Shapes compare by cost, then by their parts along axis 0, 1, ...: a total order, so the
  // order in which they are met does not matter.
  void consider() {
    const Cost shapeCost = cost();
    if (best.empty() || shapeCost < bestCost ||
        (shapeCost == bestCost &&
         std::lexicographical_compare(shape.begin(), shape.end(), best.begin(), best.end()))) {
      best = shape;
      bestCost = shapeCost;
    }
  }

  // Every way of giving the axes from `axis` on `rest` blocks in all: the last axis takes what
  // is left, each other one a divisor of it that fits, found with its pair up to the square
  // root. Recursion as deep as the axes are many.
  void search(std::size_t axis, std::int64_t rest) {  // NOLINT(misc-no-recursion)
    if (axis + 1 == lengths.size()) {
      if (rest <= lengths[axis]) {
        shape[axis] = rest;
        consider();
      }
      return;
    }
    std::vector<std::int64_t> divisors;
    for (std::int64_t divisor = 1; divisor <= rest / divisor; ++divisor) {
      if (rest % divisor == 0) {
        divisors.push_back(divisor);
        if (divisor != rest / divisor) {
          divisors.push_back(rest / divisor);
        }
      }
    }
    for (const std::int64_t parts : divisors) {
      if (parts <= lengths[axis]) {
        shape[axis] = parts;
        search(axis + 1, rest / parts);
      }
    }
  }
};

}  // namespace

bool leastCut(std::span<const std::int64_t> lengths, std::int64_t pieces,
              std::span<std::int64_t> blocks) {
  Search search{lengths, std::vector<std::int64_t>(lengths.size(), 1), {}};
  search.search(0, pieces);
  if (search.best.empty()) {
    return false;
  }
  std::copy(search.best.begin(), search.best.end(), blocks.begin());
  return true;
}

AxisPart axisPart(std::int64_t length, std::int64_t parts, std::int64_t part) noexcept {
  // Written without part × length, which could overflow.
  const auto start = [&](std::int64_t at) {
    return at * (length / parts) + std::min(at, length % parts);
  };
  return {start(part), start(part + 1) - start(part)};
}

}  // namespace rectmesh::io::detail
