// The progress line's exact bytes: each drawing begins with a carriage return and "erase to end
// of line", is redrawn only when the percentage changes, and is erased at the end of each output.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <future>
#include <string>
#include <vector>

#include "grid_harness.hpp"
#include "progress_line.hpp"

namespace rectmesh::test {
namespace {

const std::string erase = "\r\x1b[K";

// Everything written to the write end of a pipe, read after it is closed.
class PipeCapture {
 public:
  PipeCapture() {
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe2 failed";
    }
  }
  ~PipeCapture() {
    closeWriter();
    ::close(ends[0]);
  }
  PipeCapture(const PipeCapture&) = delete;
  PipeCapture& operator=(const PipeCapture&) = delete;
  PipeCapture(PipeCapture&&) = delete;
  PipeCapture& operator=(PipeCapture&&) = delete;

  [[nodiscard]] int writer() const { return ends[1]; }

  std::string take() {
    closeWriter();
    std::string text;
    char chunk[4096];
    for (ssize_t got = 0; (got = ::read(ends[0], chunk, sizeof chunk)) > 0;) {
      text.append(chunk, static_cast<std::size_t>(got));
    }
    return text;
  }

 private:
  void closeWriter() {
    if (ends[1] >= 0) {
      ::close(ends[1]);
      ends[1] = -1;
    }
  }
  int ends[2] = {-1, -1};
};

TEST(ProgressLine, RedrawsOnlyWhenThePercentageChanges) {
  PipeCapture pipe;
  grid::ProgressLine line(pipe.writer());
  const io::Progress progress = line.forOutput("m.vtk");
  progress(0, 200);
  progress(1, 200);  // still 0%
  progress(2, 200);
  progress(3, 200);  // still 1%
  progress(199, 200);
  progress(200, 200);
  line.clear();
  const std::string prefix = erase + "rectmesh-grid: writing m.vtk  ";
  EXPECT_EQ(pipe.take(), prefix + "0%" + prefix + "1%" + prefix + "99%" + prefix + "100%" + erase);
}

TEST(ProgressLine, NoWorkIsAllDoneAndEachOutputDrawsAfresh) {
  PipeCapture pipe;
  grid::ProgressLine line(pipe.writer());
  const io::Progress first = line.forOutput("standard output");
  first(0, 0);
  line.clear();
  const io::Progress second = line.forOutput("b.msh");
  second(5'000'000'000, 10'000'000'000);
  second(10'000'000'000, 10'000'000'000);
  line.clear();
  EXPECT_EQ(pipe.take(), erase + "rectmesh-grid: writing standard output  100%" + erase + erase +
                             "rectmesh-grid: writing b.msh  50%" + erase +
                             "rectmesh-grid: writing b.msh  100%" + erase);
}

// A terminal that refuses the line (here /dev/full) loses the progress and nothing else: the
// drawing returns at once rather than trying again and again.
TEST(ProgressLine, ALineThatCannotBeWrittenIsDropped) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  grid::ProgressLine line(full);
  const io::Progress progress = line.forOutput("m.vtk");
  auto drawing = std::async(std::launch::async, [&] {
    progress(1, 2);
    line.clear();
  });
  EXPECT_EQ(drawing.wait_for(std::chrono::seconds(20)), std::future_status::ready)
      << "drawing on a descriptor that refuses every write does not return";
  drawing.wait();
  ::close(full);
}

// The drawings on standard error as a terminal shows them (through script(1)): for each output
// percentages rising to 100, each drawing after the erase sequence, and the line erased at the
// end of each output.
TEST(ProgressLine, TheProgramDrawsAndErasesTheLineForEachOutput) {
  ScratchFolder scratch;
  const std::string first = scratch / "big.vtk";
  const std::string second = scratch / "big.msh";
  const std::string command =
      gridProgram + " 500 400 -o " + first + " -o " + second + " > " + scratch / "summary";
  const Finished run = runGrid({"-qec", command, "/dev/null"}, Output::Pipe, "/usr/bin/script");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Split at every erase sequence: the text before the first is empty, every piece is a
  // drawing, and each output's last drawing is followed by an empty one (the line erased).
  std::vector<std::string> pieces;
  std::size_t at = 0;
  ASSERT_EQ(run.out.substr(0, erase.size()), erase) << run.out.substr(0, 200);
  while (at < run.out.size()) {
    ASSERT_EQ(run.out.compare(at, erase.size(), erase), 0) << "at byte " << at;
    at += erase.size();
    const std::size_t next = run.out.find(erase, at);
    pieces.push_back(run.out.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next == std::string::npos ? run.out.size() : next;
  }
  std::size_t piece = 0;
  for (const std::string& name : {first, second}) {
    SCOPED_TRACE(name);
    const std::string prefix = "rectmesh-grid: writing " + name + "  ";
    int shown = -1;
    std::size_t drawings = 0;
    for (; piece < pieces.size() && !pieces[piece].empty(); ++piece, ++drawings) {
      const std::string& drawing = pieces[piece];
      ASSERT_EQ(drawing.substr(0, prefix.size()), prefix) << drawing;
      ASSERT_EQ(drawing.back(), '%') << drawing;
      const int percent = std::stoi(drawing.substr(prefix.size()));
      EXPECT_GT(percent, shown) << drawing;
      shown = percent;
    }
    EXPECT_EQ(shown, 100);
    EXPECT_GE(drawings, 10U);
    ASSERT_LT(piece, pieces.size()) << "the line is not erased after " << name;
    ++piece;  // the erased line
  }
  EXPECT_EQ(piece, pieces.size()) << "drawn after the last output";
}

}  // namespace
}  // namespace rectmesh::test
