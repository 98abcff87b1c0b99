#include "temporary_cleanup.hpp"

#include <unistd.h>
#include <climits>
#include <csignal>
#include <cstring>

#include <array>
#include <atomic>
#include <cstddef>

namespace rectmesh::grid {

namespace {

// The handler may neither allocate nor lock, so the paths live in fixed storage, each slot either
// empty (first character 0) or a whole path; slots change only while the signals are blocked.
constexpr std::size_t slots = 64;
std::array<std::array<char, PATH_MAX>, slots> tracked{};
constexpr std::array<int, 3> endingSignals{SIGINT, SIGTERM, SIGHUP};
bool installed = false;

extern "C" void removeTrackedAndEnd(int signal) {
  for (const auto& slot : tracked) {
    if (slot[0] != '\0') {
      ::unlink(slot.data());
    }
  }
  static_cast<void>(std::signal(signal, SIG_DFL));
  static_cast<void>(std::raise(signal));
}

// Blocks the ending signals for its lifetime, so that the handler never sees a half-written slot.
class SignalsBlocked {
 public:
  SignalsBlocked() noexcept {
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : endingSignals) {
      sigaddset(&ending, signal);
    }
    sigprocmask(SIG_BLOCK, &ending, &previous);
  }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;
  SignalsBlocked(SignalsBlocked&&) = delete;
  SignalsBlocked& operator=(SignalsBlocked&&) = delete;
  ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous, nullptr); }

 private:
  sigset_t previous{};
};

void install() {
  for (const int signal : endingSignals) {
    struct sigaction action {};
    action.sa_handler = removeTrackedAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int other : endingSignals) {
      sigaddset(&action.sa_mask, other);
    }
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
      sigaction(signal, &action, nullptr);
    }
  }
  installed = true;
}

}  // namespace

bool trackTemporary(const std::string& path) {
  const SignalsBlocked blocked;
  if (!installed) {
    install();
  }
  if (path.size() >= PATH_MAX) {
    return false;
  }
  for (auto& slot : tracked) {
    if (slot[0] == '\0') {
      std::memcpy(slot.data(), path.c_str(), path.size() + 1);
      return true;
    }
  }
  return false;
}

void untrackTemporary(const std::string& path) {
  const SignalsBlocked blocked;
  for (auto& slot : tracked) {
    if (path.size() < PATH_MAX && std::memcmp(slot.data(), path.c_str(), path.size() + 1) == 0) {
      slot[0] = '\0';
      return;
    }
  }
}

}  // namespace rectmesh::grid
