#pragma once

#include <cstdint>

#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io {

/// Counts a writer's work and calls a Progress about a hundred times over it, and once at the
/// end; calls nothing when the Progress is empty.
class ProgressMeter {
 public:
  /// Refers to progress, which must outlive the meter.
  ProgressMeter(const Progress& progress, std::uint64_t total) noexcept
      : callback(progress), workTotal(total), step(total / reports > 0 ? total / reports : 1) {}

  /// Counts count more units done.
  void advance(std::uint64_t count = 1) {
    done += count;
    if (done >= next) {
      report();
    }
  }

  /// Reports all of the work done.
  void finish() {
    done = workTotal;
    if (callback) {
      callback(done, workTotal);
    }
  }

 private:
  static constexpr std::uint64_t reports = 100;

  void report() {
    if (done < workTotal && callback) {
      callback(done, workTotal);
    }
    next = done + step;
  }

  const Progress& callback;
  std::uint64_t workTotal;
  std::uint64_t step;
  std::uint64_t done = 0;
  std::uint64_t next = step;
};

}  // namespace rectmesh::io
