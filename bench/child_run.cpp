/*
 * Runs a command under a measuring program, reads the printed text through a pipe, and splits it
 * into the command's output and the peak on the last line. The benchmark loop built on this takes
 * the child's wall time as its manual time and turns the last run's peak and output into counters.
 */
#include "child_run.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstddef>

extern char** environ;  // NOLINT(readability-redundant-declaration): posix_spawn passes it on

namespace rectmesh::bench {

std::optional<ChildRun> runUnderPeakMemory(const std::string& peakProgram,
                                           std::vector<std::string> words) {
  words.insert(words.begin(), peakProgram);
  // These pointers lead into words' own strings, so words must stay unchanged until the spawn.
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  int report[2] = {-1, -1};  // NOLINT(cppcoreguidelines-avoid-c-arrays): pipe's own form
  if (::pipe(report) != 0) {
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, report[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, report[0]);
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(report[1]);
  std::string text;
  std::array<char, 256> chunk{};
  // Reading ends only when every write end is closed, hence the parent's close above. Waiting for
  // the child first could hang, with the child blocked on a full pipe.
  for (ssize_t got = 0;
       spawned == 0 && (got = ::read(report[0], chunk.data(), chunk.size())) > 0;) {
    text.append(chunk.data(), static_cast<std::size_t>(got));
  }
  ::close(report[0]);
  int status = 0;
  if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0 || text.empty()) {
    return std::nullopt;
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  // The peak, in KiB, is the last line.
  text.pop_back();
  const std::size_t lastLine = text.rfind('\n');
  const std::size_t peakAt = lastLine == std::string::npos ? 0 : lastLine + 1;
  return ChildRun{std::stod(text.substr(peakAt)) / 1024.0, elapsed.count(), text.substr(0, peakAt)};
}

void recordChild(benchmark::State& state, const std::string& peakProgram,
                 const std::vector<std::string>& words, const std::function<void()>& afterEach) {
  std::optional<ChildRun> run;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    run = runUnderPeakMemory(peakProgram, words);
    if (afterEach) {
      afterEach();
    }
    // A failed run gets its afterEach too, since that comes before this check.
    if (!run) {
      state.SkipWithError("the child failed");
      break;
    }
    state.SetIterationTime(run->seconds);
  }
  if (run) {
    state.counters["peak_MiB"] = run->peakMebibytes;
    if (!run->output.empty()) {
      state.counters["bytes"] = std::stod(run->output);
    }
  }
}

}  // namespace rectmesh::bench
