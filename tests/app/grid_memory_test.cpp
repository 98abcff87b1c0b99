// rectmesh-grid out of memory, end to end. Not with sanitizers: their runtime cannot start in the
// limited address space the test gives the program.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "grid_harness.hpp"

namespace rectmesh::test {
namespace {

// Limits the address space so that an allocation fails whatever the machine holds: the cells'
// at once for the first mesh, a later one (positions, figures, writing) for the second.
TEST(GridMemory, AMeshTooBigForMemoryEndsWithAMessage) {
  for (const std::string size : {"20000", "3500"}) {
    SCOPED_TRACE(size);
    ScratchFolder scratch;
    writeWhole(scratch / "kept.vtu", "old");
    const Finished run = runGrid({"-c", R"(ulimit -v 300000 && exec "$0" $1 $1 -o "$2")",
                                  gridProgram, size, scratch / "kept.vtu"},
                                 Output::Pipe, "/bin/sh");
    EXPECT_TRUE(run.exited) << "ended by signal " << run.signal;
    EXPECT_EQ(run.exitCode, 1);
    std::string expected = "rectmesh-grid: not enough memory for a ";
    expected.append(size).append(" x ").append(size).append(" mesh\n");
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(folderContents(scratch.path()),
              (std::map<std::string, std::string>{{"kept.vtu", "old"}}));
  }
}

}  // namespace
}  // namespace rectmesh::test
