// Runs the built program as a user would and checks its whole console transcript; runs the
// program's code in this process too, where every flush of standard output can be seen.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <rectmesh/elements/rect_element.hpp>
#include "child_process.hpp"
#include "cout_capture.hpp"
#include "rectmesh_program.hpp"

namespace rectmesh::test {
namespace {

using namespace std::chrono_literals;

const std::string program = RECTMESH_PROGRAM;
// Limit given to each wait on a child process, so a program that hangs fails its test instead of
// stalling the whole run.
constexpr auto deadline = 30s;

// The expected transcript, split where the program waits for input.
struct ExpectedTranscript {
  std::string beforeWait;
  std::string afterWait;

  [[nodiscard]] std::string whole() const { return beforeWait + afterWait; }
};

// Reads the transcript file on the first call and gives later callers the same object. A file that
// cannot be opened leaves both halves empty, which the line counts in
// WaitsForOneCharacterBeforeTearingDown catch.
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

// Uses EXPECT throughout, so one bad run shows its timeout, signal, exit code and error text
// together.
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

// GoogleTest finds this by argument-dependent lookup and shows the name instead of the struct's
// raw bytes.
void PrintTo(const Run& run, std::ostream* out) { *out << run.name; }

class Transcript : public ::testing::TestWithParam<Run> {};

TEST_P(Transcript, IsTheWholeTwentyOneLines) {
  ChildProcess child(program, GetParam().arguments, GetParam().input, Output::Pipe);
  // Only the pipe cases have something to type; with empty or closed input the program must get
  // past its wait without a character.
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
  // Checks the split itself, 15 + 6 = 21 lines, before the child's output is compared with either
  // half.
  ASSERT_EQ(std::count(expected().beforeWait.begin(), expected().beforeWait.end(), '\n'), 15);
  ASSERT_EQ(std::count(expected().afterWait.begin(), expected().afterWait.end(), '\n'), 6);
  ChildProcess child(program, {}, Input::Pipe, Output::Pipe);
  EXPECT_EQ(child.readLines(15, deadline), expected().beforeWait);
  // Must come before the drained check: an empty pipe shows that the program has stopped writing
  // only once it is blocked on its read.
  ASSERT_TRUE(child.waitUntilReadingInput(deadline)) << "the program is not waiting for input";
  EXPECT_TRUE(child.outputDrained()) << "more output before any input";
  // Asking again for 15 lines gives the same text, because lines already read are kept; they are
  // also part of run.out below.
  EXPECT_EQ(child.readLines(15, deadline), expected().beforeWait);

  child.write("y");
  const Finished run = child.finish(deadline);
  expectCleanExit(run);
  EXPECT_EQ(run.out, expected().whole());
}

std::string outputName(const ::testing::TestParamInfo<Output>& output) {
  // There is no default label, so a compiler can warn when an enumerator is added without a name
  // here.
  switch (output.param) {
    case Output::DevFull:
      return "DevFull";
    case Output::Closed:
      return "Closed";
    case Output::PipeWithoutReader:
      return "PipeWithoutReader";
    case Output::Pipe:
      break;
  }
  return "Pipe";
}

class FailingOutput : public ::testing::TestWithParam<Output> {};

// Writing to a pipe without a reader raises SIGPIPE, which by default kills the process;
// expectCleanExit would report that as an ending by signal.
TEST_P(FailingOutput, StillExitsZeroAndWritesNothingToStandardError) {
  ChildProcess child(program, {}, Input::Empty, GetParam());
  expectCleanExit(child.finish(deadline));
}

INSTANTIATE_TEST_SUITE_P(StandardOutput, FailingOutput,
                         ::testing::Values(Output::DevFull, Output::Closed,
                                           Output::PipeWithoutReader),
                         outputName);

// With exceptions on for std::cout, a report that cannot be written throws inside the element's
// destructor; escaping from there would terminate the program.
class FailingReportWithExceptions : public ::testing::TestWithParam<Output> {};

// The report program exits 3 if std::cout never failed, so exit code 0 also proves that the
// failure took place.
TEST_P(FailingReportWithExceptions, EndsNoProgram) {
  ChildProcess child(RECTMESH_REPORT_PROGRAM, {}, Input::Empty, GetParam());
  expectCleanExit(child.finish(deadline));
}

INSTANTIATE_TEST_SUITE_P(StandardOutput, FailingReportWithExceptions,
                         ::testing::Values(Output::DevFull, Output::Closed), outputName);

TEST(ProgramRun, WritesTheTranscriptFlushingAtEveryLineEndAndReadsOneCharacter) {
  // Two characters are offered for one read: 'x' ends the wait, and 'y' must still be there
  // afterwards.
  std::istringstream input("xy");
  // Starts at a value other than success, so the 0 checked below can only come from runProgram.
  int status = -1;
  {
    const CoutCapture capture;
    status = runProgram<RectElement>(input);
    EXPECT_EQ(capture.text(), expected().whole());
    EXPECT_EQ(capture.flushes(), lineEnds(capture.text()))
        << "a line end is a newline and a flush, and only a line end flushes";
  }
  EXPECT_EQ(status, 0);
  EXPECT_EQ(input.get(), 'y') << "the run reads exactly one character";
}

}  // namespace
}  // namespace rectmesh::test
