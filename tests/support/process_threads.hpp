#pragma once

// The threads of this process as the kernel counts them, and a wait for the count to come back
// down: what shows a worker left running after a call that should have joined it.

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace rectmesh::test {

/// The "Threads:" count of /proc/self/status.
inline int processThreads() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Threads:")) {
      return std::stoi(line.substr(8));
    }
  }
  throw std::runtime_error("/proc/self/status has no Threads line");
}

/// Whether the count is at most baseline, waiting up to two seconds for it: a joined thread can
/// stay in the kernel's count for a moment while it is reaped; one left running stays in it.
inline bool threadsBackTo(int baseline) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{2};
  while (processThreads() > baseline && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds{1});
  }
  return processThreads() <= baseline;
}

}  // namespace rectmesh::test
