/*
 * Forks children that count forever and, on destruction or after a failed fork, kills and reaps
 * them one by one.
 */
#include "busy_load.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace rectmesh::bench {

namespace {

[[noreturn]] void spin() noexcept {
  volatile unsigned long turns = 0;  // NOLINT(google-runtime-int): what the loop does is count
  for (;;) {
    turns = turns + 1;
  }
}

void endChild(pid_t child) noexcept {
  ::kill(child, SIGKILL);
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

BusyProcesses::BusyProcesses(unsigned count) {
  // Reserved before the first fork, so that push_back cannot throw and lose track of a running
  // child.
  children.reserve(count);
  for (unsigned k = 0; k < count; ++k) {
    const pid_t child = ::fork();
    if (child == 0) {
      spin();
    }
    if (child < 0) {
      // A throwing constructor gets no destructor call, so the children already started are ended
      // here.
      for (const pid_t started : children) {
        endChild(started);
      }
      throw std::runtime_error("cannot start a busy process");
    }
    children.push_back(child);
  }
}

BusyProcesses::~BusyProcesses() {
  for (const pid_t child : children) {
    endChild(child);
  }
}

}  // namespace rectmesh::bench
