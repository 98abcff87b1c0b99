#pragma once

// Busy processes beside a benchmark: the load of a shared machine, made and ended on demand.

#include <sys/types.h>

#include <vector>

namespace rectmesh::bench {

/// count child processes that spin on the CPU, each a core's worth of load, from the
/// constructor until the destructor kills and reaps them. Made while the process has no other
/// thread running (a child of fork() has only the thread that forked, and spins without
/// touching a lock or the heap).
class BusyProcesses {
 public:
  explicit BusyProcesses(unsigned count);
  BusyProcesses(const BusyProcesses&) = delete;
  BusyProcesses& operator=(const BusyProcesses&) = delete;
  BusyProcesses(BusyProcesses&&) = delete;
  BusyProcesses& operator=(BusyProcesses&&) = delete;
  ~BusyProcesses();

 private:
  std::vector<pid_t> children;
};

}  // namespace rectmesh::bench
