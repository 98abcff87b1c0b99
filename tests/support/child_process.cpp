/*
 * Starts a program as a child process with chosen standard streams, feeds it, collects its output
 * and reports how it ended. The constructor makes the pipes and forks; the child side sets limits,
 * user and streams before exec. readLines and finish both loop over readAvailable, which appends
 * to the shared out and err and sets a descriptor to -1 once its stream ends. finish reaps the
 * child and sets pid to -1, so calls that use the process id belong before it.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <system_error>
#include <thread>

namespace rectmesh::test {

namespace {

using Clock = std::chrono::steady_clock;

// Reads errno, so call it straight after the failed call, before anything else can overwrite it.
[[noreturn]] void fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void closeFd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

struct Pipe {
  int read = -1;
  int write = -1;
};

Pipe makePipe() {
  std::array<int, 2> fds{};
  // Close-on-exec keeps the pipe ends out of the executed program; a stray write end there would
  // hold off end of file.
  if (::pipe2(fds.data(), O_CLOEXEC) != 0) {
    fail("pipe2");
  }
  return {fds[0], fds[1]};
}

int openFile(const char* path, int flags) {
  const int fd = ::open(path, flags | O_CLOEXEC);  // NOLINT(cppcoreguidelines-pro-type-vararg)
  if (fd < 0) {
    fail(path);
  }
  return fd;
}

// New descriptors must not land on 0, 1 or 2, or wiring the child's standard streams would clobber
// them; a test runner started without standard streams would otherwise hand those out.
void occupyStandardDescriptors() {
  // open returns the lowest free descriptor, so going upwards fills each gap with its own number.
  for (int fd = 0; fd <= 2; ++fd) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
    if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", O_RDWR) < 0) {
      fail("/dev/null");
    }
  }
}

int remainingMs(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // A passed deadline gives 0, so poll returns at once; a negative value would make it wait
  // without limit.
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           Input input, Output output, const ChildSettings& settings) {
  // A child that has gone makes writes to its input fail; that must not end the test process.
  static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
  occupyStandardDescriptors();

  // argv points into these strings, so words must stay unchanged until exec. Both are built before
  // the fork because allocating is not async-signal-safe.
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);

  Pipe inPipe;
  Pipe outPipe;
  const Pipe errPipe = makePipe();
  // A source still at -1 at the fork means the child gets that stream closed.
  int inSource = -1;
  int outSource = -1;
  if (input == Input::Pipe) {
    inPipe = makePipe();
    inSource = inPipe.read;
  } else if (input == Input::Empty) {
    inSource = openFile("/dev/null", O_RDONLY);
  }
  if (output == Output::Pipe || output == Output::PipeWithoutReader) {
    outPipe = makePipe();
    outSource = outPipe.write;
    if (output == Output::PipeWithoutReader) {
      closeFd(outPipe.read);
    }
  } else if (output == Output::DevFull) {
    outSource = openFile("/dev/full", O_WRONLY);
  }

  pid = ::fork();
  if (pid < 0) {
    fail("fork");
  }
  if (pid == 0) {
    // Only async-signal-safe calls until exec.
    static_cast<void>(std::signal(SIGPIPE, SIG_DFL));
    const rlimit noCore{0, 0};
    if (::setrlimit(RLIMIT_CORE, &noCore) != 0) {
      ::_exit(126);
    }
    if (settings.fileSizeLimit) {
      const rlimit size{*settings.fileSizeLimit, *settings.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &size) != 0) {
        ::_exit(126);
      }
    }
    if (settings.addressSpaceLimit) {
      const rlimit space{*settings.addressSpaceLimit, *settings.addressSpaceLimit};
      if (::setrlimit(RLIMIT_AS, &space) != 0) {
        ::_exit(126);
      }
    }
    // The user id changes last, since giving it up also gives up the right to change groups.
    if (settings.user && (::setgroups(0, nullptr) != 0 || ::setgid(*settings.user) != 0 ||
                          ::setuid(*settings.user) != 0)) {
      ::_exit(126);
    }
    // dup2 clears close-on-exec on the copies, so just these survive exec. Exit status 126 marks
    // failed setup, 127 a failed exec.
    if (::dup2(errPipe.write, STDERR_FILENO) < 0 ||
        (inSource >= 0 ? ::dup2(inSource, STDIN_FILENO) : ::close(STDIN_FILENO)) < 0 ||
        (outSource >= 0 ? ::dup2(outSource, STDOUT_FILENO) : ::close(STDOUT_FILENO)) < 0) {
      ::_exit(126);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }

  ::close(errPipe.write);
  // While the parent held a write end, reading that pipe would never reach end of file.
  if (inSource >= 0) {
    ::close(inSource);
  }
  if (outSource >= 0) {
    ::close(outSource);
  }
  inputFd = inPipe.write;
  outputFd = outPipe.read;
  errorFd = errPipe.read;
}

ChildProcess::~ChildProcess() {
  closeFd(inputFd);
  closeFd(outputFd);
  closeFd(errorFd);
  // After finish pid is -1, so a process id that may have been reused is not signalled.
  if (pid > 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

// Not const: it feeds the child, though no member changes.
// NOLINTNEXTLINE(readability-make-member-function-const)
void ChildProcess::write(std::string_view text) {
  // A pipe may take only part of the text, so the rest is sent in further rounds.
  while (!text.empty()) {
    const ssize_t written = ::write(inputFd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      fail("write to child");
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Does one round of reading; true means the caller should check its condition and call again.
bool ChildProcess::readAvailable(Clock::time_point deadline) {
  // poll skips negative descriptors and leaves their revents 0, so a stream that has ended is
  // passed over below.
  std::array<pollfd, 2> watched{{{outputFd, POLLIN, 0}, {errorFd, POLLIN, 0}}};
  if (outputFd < 0 && errorFd < 0) {
    return false;
  }
  const int ready = ::poll(watched.data(), watched.size(), remainingMs(deadline));
  if (ready < 0 && errno != EINTR) {
    fail("poll");
  }
  if (ready <= 0) {
    return ready < 0;  // interrupted: try again; otherwise the deadline has passed
  }
  const std::array<std::pair<int*, std::string*>, 2> streams{{{&outputFd, &out}, {&errorFd, &err}}};
  for (std::size_t stream = 0; stream < streams.size(); ++stream) {
    // A hangup can arrive without POLLIN; the read then returns 0 and closes the stream.
    if ((watched.at(stream).revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
      continue;
    }
    std::array<char, 4096> chunk{};
    const ssize_t got = ::read(*streams.at(stream).first, chunk.data(), chunk.size());
    if (got > 0) {
      streams.at(stream).second->append(chunk.data(), static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      closeFd(*streams.at(stream).first);
    }
  }
  return true;
}

const std::string& ChildProcess::readLines(std::size_t lines, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Counts line ends in everything read since the start: with "a\nb" held, asking for 1 returns at
  // once, asking for 2 reads on.
  while (outputFd >= 0 &&
         static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')) < lines) {
    if (!readAvailable(deadline)) {
      break;
    }
  }
  return out;
}

bool ChildProcess::outputDrained() {
  if (outputFd < 0) {
    return true;
  }
  pollfd watched{outputFd, POLLIN, 0};
  // A hangup also counts as an event, so this stays false until a read has met the end and closed
  // outputFd.
  return ::poll(&watched, 1, 0) == 0;
}

bool ChildProcess::waitUntilReadingInput(std::chrono::milliseconds timeout) const {
  const auto deadline = Clock::now() + timeout;
  const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
  while (Clock::now() < deadline) {
    std::ifstream syscall(path);
    long number = -1;
    std::string firstArgument;
    // A task blocked in a system call shows its number and arguments; a running one shows
    // "running".
    if (syscall >> number >> firstArgument && number == SYS_read && firstArgument == "0x0") {
      return true;
    }
    // Signal 0 delivers nothing and only tests that the process exists.
    if (!syscall.is_open() && ::kill(pid, 0) != 0) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

Finished ChildProcess::finish(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  Finished result;
  // Draining comes before waiting, because a child blocked on a full pipe would never exit.
  while (outputFd >= 0 || errorFd >= 0) {
    if (!readAvailable(deadline)) {
      break;
    }
  }
  int status = 0;
  pid_t reaped = 0;
  // waitpid runs at least once, so a child already gone is not reported as timed out even when the
  // deadline has passed.
  while ((reaped = ::waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (reaped == 0) {
    result.timedOut = true;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  pid = -1;
  result.exited = WIFEXITED(status);
  // Exit status 3 gives exited true, exitCode 3 and signal 0; death by SIGKILL gives false, -1 and
  // 9.
  result.exitCode = result.exited ? WEXITSTATUS(status) : -1;
  result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.out = out;
  result.err = err;
  return result;
}

}  // namespace rectmesh::test
