#pragma once

#include <csignal>
#include <span>
#include <string>

namespace rectmesh::grid {

/// The signals whose default action ends the program and that a handler can catch: a run they
/// end must leave none of its temporary files behind.
[[nodiscard]] std::span<const int> endingSignals() noexcept;

/// Installs the handlers that remove every tracked file should an ending signal come; the program
/// then ends as the signal would have ended it. A signal that is ignored (as under nohup) stays
/// ignored. Called once at the start of the program, before any temporary exists; calling it
/// again does nothing.
void installCleanupHandlers();

/// Holds the ending signals back for its lifetime: one that comes meanwhile is handled when the
/// object goes, so that what happens in between is never cut short.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked() noexcept;
  ~EndingSignalsBlocked();
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked(EndingSignalsBlocked&&) = delete;
  EndingSignalsBlocked& operator=(EndingSignalsBlocked&&) = delete;

 private:
  sigset_t previous{};
};

/// Registers path as a file to remove should an ending signal end the program, installing the
/// handlers first if that has not been done. There is no limit on how many are tracked; throws
/// std::bad_alloc when there is no memory for one more.
void trackTemporary(const std::string& path);

/// Forgets path: it has been renamed or removed, or must be kept.
void untrackTemporary(const std::string& path);

}  // namespace rectmesh::grid
