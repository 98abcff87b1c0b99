#include "temporary_cleanup.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace rectmesh::grid {

namespace {

constexpr std::array<int, 9> ending{SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,
                                    SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF};

// The handler may neither allocate nor lock, so it reads the tracked paths from a list published
// with one atomic store: a longer list is built whole beside the old one before it is published.
// Lists change only while the ending signals are blocked, so the handler never sees one being
// built, shortened or freed.
struct TrackedList {
  std::vector<std::string> paths;
  std::vector<const char*> names;  // paths' characters, for the handler
};

std::atomic<const TrackedList*> published{nullptr};
// Owns what published points to.
std::unique_ptr<TrackedList> current;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
std::atomic<bool> installed{false};

extern "C" void removeTrackedAndEnd(int signal) {
  if (const TrackedList* list = published.load(std::memory_order_acquire)) {
    for (const char* name : list->names) {
      ::unlink(name);
    }
  }
  // The signal is blocked while its handler runs: raised again with its default action, it ends
  // the program as soon as the handler returns.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  static_cast<void>(::raise(signal));
}

sigset_t endingSet() noexcept {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : ending) {
    sigaddset(&set, signal);
  }
  return set;
}

// Points the handler's names at the paths again, which moving them may have changed; never
// allocates. The caller holds the signals back.
void renumber(TrackedList& list) noexcept {
  list.names.resize(list.paths.size());
  std::transform(list.paths.begin(), list.paths.end(), list.names.begin(),
                 [](const std::string& path) { return path.c_str(); });
}

}  // namespace

std::span<const int> endingSignals() noexcept { return ending; }

void installCleanupHandlers() {
  const EndingSignalsBlocked blocked;
  if (installed.load()) {
    return;
  }
  for (const int signal : ending) {
    struct sigaction action {};
    action.sa_handler = removeTrackedAndEnd;
    action.sa_mask = endingSet();
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
      sigaction(signal, &action, nullptr);
    }
  }
  installed.store(true);
}

EndingSignalsBlocked::EndingSignalsBlocked() noexcept {
  const sigset_t set = endingSet();
  sigprocmask(SIG_BLOCK, &set, &previous);
}

EndingSignalsBlocked::~EndingSignalsBlocked() { sigprocmask(SIG_SETMASK, &previous, nullptr); }

// A longer list is a new one, complete before the handler is shown it.
void trackTemporary(const std::string& path) {
  installCleanupHandlers();
  const EndingSignalsBlocked blocked;
  auto list = std::make_unique<TrackedList>();
  if (current) {
    list->paths = current->paths;
  }
  list->paths.push_back(path);
  list->names.reserve(list->paths.size());
  renumber(*list);
  published.store(list.get(), std::memory_order_release);
  current = std::move(list);
}

// A shorter list needs no memory, so forgetting a path cannot fail.
void untrackTemporary(const std::string& path) {
  const EndingSignalsBlocked blocked;
  if (!current) {
    return;
  }
  std::vector<std::string>& paths = current->paths;
  const auto found = std::find(paths.begin(), paths.end(), path);
  if (found != paths.end()) {
    paths.erase(found);
    renumber(*current);
  }
}

}  // namespace rectmesh::grid
