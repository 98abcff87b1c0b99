#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rectmesh::test {

/// What the child's standard input is.
enum class Input {
  Empty,   ///< /dev/null: at its end from the start
  Closed,  ///< no descriptor 0 at all
  Pipe,    ///< a pipe the test writes to and may keep open
};

/// What the child's standard output is.
enum class Output {
  Pipe,               ///< a pipe the test reads
  DevFull,            ///< /dev/full: every write fails
  Closed,             ///< no descriptor 1 at all
  PipeWithoutReader,  ///< a pipe whose read end is already closed
};

/// What the child runs as and under, besides its standard streams. A child never writes a core
/// file, whatever signal ends it.
struct ChildSettings {
  std::optional<uid_t> user;            ///< runs as this user and group id, with no other groups
  std::optional<rlim_t> fileSizeLimit;  ///< RLIMIT_FSIZE, in bytes, as `ulimit -f` sets it
  std::optional<rlim_t> addressSpaceLimit;  ///< RLIMIT_AS, in bytes, as `ulimit -v` sets it
};

/// How a finished child ended, with everything it wrote.
struct Finished {
  std::string out;
  std::string err;
  bool timedOut = false;  ///< killed after the deadline
  bool exited = false;
  int exitCode = -1;
  int signal = 0;
};

/// A program started with the given standard input and output; standard error is always read.
///
/// The child starts with the default SIGPIPE action whatever the test process does with it, so
/// what the program does about a vanished reader is its own doing.
class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments, Input input,
               Output output, const ChildSettings& settings = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess(ChildProcess&&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ChildProcess& operator=(ChildProcess&&) = delete;

  /// Writes text to the child's standard input pipe.
  void write(std::string_view text);

  /// Reads standard output until it holds at least lines line ends, it ends, or timeout passes.
  /// Returns everything read so far.
  const std::string& readLines(std::size_t lines, std::chrono::milliseconds timeout);

  /// True when the child's output pipe holds nothing more to read right now.
  bool outputDrained();

  /// Waits until the child sits in a read of descriptor 0; false if timeout passes first.
  [[nodiscard]] bool waitUntilReadingInput(std::chrono::milliseconds timeout) const;

  /// The child's process id, for a test that signals it.
  [[nodiscard]] pid_t processId() const noexcept { return pid; }

  /// Reads both outputs to their end and reaps the child, killing it once timeout passes.
  Finished finish(std::chrono::milliseconds timeout);

 private:
  bool readAvailable(std::chrono::steady_clock::time_point deadline);

  pid_t pid = -1;
  int inputFd = -1;
  int outputFd = -1;
  int errorFd = -1;
  std::string out;
  std::string err;
};

}  // namespace rectmesh::test
