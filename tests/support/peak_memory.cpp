// peak_memory PROGRAM [ARGUMENT]...: runs PROGRAM and prints its peak resident memory in KiB on
// standard output, then exits with its status (or 128 + the signal that ended it).
//
// A child's ru_maxrss counts the memory of the process it was started from: exec keeps the
// largest resident size of the image it replaces. This small program is that image, so that its
// child's figure is the child's own, whatever the size of the process that wants it.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <span>

int main(int argc, char** argv) {
  const std::span<char*> arguments(argv, static_cast<std::size_t>(argc));
  if (arguments.size() < 2) {
    static_cast<void>(std::fputs("usage: peak_memory PROGRAM [ARGUMENT]...\n", stderr));
    return 2;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    std::perror("peak_memory: fork");
    return 125;
  }
  if (child == 0) {
    ::execv(arguments[1], &arguments[1]);
    std::perror("peak_memory: exec");
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child) {
    std::perror("peak_memory: wait4");
    return 125;
  }
  // NOLINTBEGIN(cppcoreguidelines-pro-type-union-access): rusage's and the wait macros' own
  static_cast<void>(std::printf("%ld\n", usage.ru_maxrss));
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // NOLINTEND(cppcoreguidelines-pro-type-union-access)
}
