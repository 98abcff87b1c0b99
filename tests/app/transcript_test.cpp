// Runs the built program as a user would and checks its whole console transcript.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "child_process.hpp"

namespace rectmesh::test {
namespace {

using namespace std::chrono_literals;

const std::string program = RECTMESH_PROGRAM;
constexpr auto deadline = 30s;

// The expected transcript, split where the program waits for input.
struct ExpectedTranscript {
  std::string beforeWait;
  std::string afterWait;

  [[nodiscard]] std::string whole() const { return beforeWait + afterWait; }
};

const ExpectedTranscript& expected() {
  static const ExpectedTranscript transcript = [] {
    std::ifstream file(RECTMESH_TRANSCRIPT);
    ExpectedTranscript split;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
      (number <= 15 ? split.beforeWait : split.afterWait) += line + "\n";
    }
    return split;
  }();
  return transcript;
}

void expectCleanExit(const Finished& run) {
  EXPECT_FALSE(run.timedOut) << "the program was still running at the deadline";
  EXPECT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
}

struct Run {
  const char* name;
  Input input;
  std::string typed;  // written to a pipe on standard input, which then stays open
  std::vector<std::string> arguments;
};

void PrintTo(const Run& run, std::ostream* out) { *out << run.name; }

class Transcript : public ::testing::TestWithParam<Run> {};

TEST_P(Transcript, IsTheWholeTwentyOneLines) {
  ChildProcess child(program, GetParam().arguments, GetParam().input, Output::Pipe);
  if (GetParam().input == Input::Pipe) {
    child.write(GetParam().typed);
  }
  const Finished run = child.finish(deadline);
  expectCleanExit(run);
  EXPECT_EQ(run.out, expected().whole());
}

INSTANTIATE_TEST_SUITE_P(
    StandardInput, Transcript,
    ::testing::Values(Run{"Empty", Input::Empty, "", {}}, Run{"Closed", Input::Closed, "", {}},
                      Run{"OneCharacter", Input::Pipe, "x", {}},
                      Run{"LineEnd", Input::Pipe, "\n", {}}, Run{"Space", Input::Pipe, " ", {}},
                      Run{"SeveralLines", Input::Pipe, "abc\ndef\n", {}},
                      Run{"Arguments", Input::Empty, "", {"--help", "3", "x y", ""}}),
    [](const ::testing::TestParamInfo<Run>& run) { return std::string(run.param.name); });

TEST(Transcript, WaitsForOneCharacterBeforeTearingDown) {
  ASSERT_EQ(std::count(expected().beforeWait.begin(), expected().beforeWait.end(), '\n'), 15);
  ASSERT_EQ(std::count(expected().afterWait.begin(), expected().afterWait.end(), '\n'), 6);
  ChildProcess child(program, {}, Input::Pipe, Output::Pipe);
  EXPECT_EQ(child.readLines(15, deadline), expected().beforeWait);
  ASSERT_TRUE(child.waitUntilReadingInput(deadline)) << "the program is not waiting for input";
  EXPECT_TRUE(child.outputDrained()) << "more output before any input";
  EXPECT_EQ(child.readLines(15, deadline), expected().beforeWait);

  child.write("y");
  const Finished run = child.finish(deadline);
  expectCleanExit(run);
  EXPECT_EQ(run.out, expected().whole());
}

class FailingOutput : public ::testing::TestWithParam<Output> {};

TEST_P(FailingOutput, StillExitsZeroAndWritesNothingToStandardError) {
  ChildProcess child(program, {}, Input::Empty, GetParam());
  expectCleanExit(child.finish(deadline));
}

INSTANTIATE_TEST_SUITE_P(StandardOutput, FailingOutput,
                         ::testing::Values(Output::DevFull, Output::Closed,
                                           Output::PipeWithoutReader),
                         [](const ::testing::TestParamInfo<Output>& output) {
                           switch (output.param) {
                             case Output::DevFull:
                               return std::string("DevFull");
                             case Output::Closed:
                               return std::string("Closed");
                             case Output::PipeWithoutReader:
                               return std::string("PipeWithoutReader");
                             case Output::Pipe:
                               break;
                           }
                           return std::string("Pipe");
                         });

}  // namespace
}  // namespace rectmesh::test
