// rectmesh-grid's VTU files: ASCII unless --binary is given, raw appended binary when it is, to
// a file or to standard output.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "grid_harness.hpp"

namespace rectmesh::test {
namespace {

// Runs the program on a 2 x 3 mesh and tells the encoding of its output by counting marker texts.
// The search resumes one character after each hit, so overlapping matches count too, and it covers
// the string's full length, so zero bytes in raw data do not end it. The same expectations serve
// files and captured standard output.
std::size_t occurrences(std::string_view text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

// The counts rule out a mixture: six arrays marked ascii and no appended block. An array added to
// the format changes the six here and in expectBinary.
void expectAscii(const std::string& vtu) {
  EXPECT_EQ(occurrences(vtu, R"(format="ascii")"), 6U);
  EXPECT_EQ(occurrences(vtu, "<AppendedData"), 0U);
}

void expectBinary(const std::string& vtu) {
  EXPECT_EQ(occurrences(vtu, R"(format="ascii")"), 0U);
  EXPECT_EQ(occurrences(vtu, R"(format="appended")"), 6U);
  EXPECT_EQ(occurrences(vtu, "<AppendedData encoding=\"raw\">"), 1U);
}

TEST(GridVtuEncoding, AsciiWithoutBinary) {
  ScratchFolder scratch;
  const Finished run = runGrid({"2", "3", "--quiet", "-o", scratch / "m.vtu"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  expectAscii(readWhole(scratch.path() / "m.vtu"));
}

// --binary makes every VTU binary, legacy VTK and MSH 4.1 their binary forms, and leaves the
// formats without one as they are.
TEST(GridVtuEncoding, BinaryMakesEveryVtuRawAppended) {
  ScratchFolder scratch;
  // Written without --binary, as the reference for the .inp file of the next run.
  const Finished plain = runGrid({"2", "3", "--quiet", "-o", scratch / "plain.inp"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  // VTU stands first and last with other formats between, so the option has to hold for the whole
  // list of outputs.
  const Finished run =
      runGrid({"2", "3", "--quiet", "--binary", "-o", scratch / "a.vtu", "-o", scratch / "m.vtk",
               "-o", scratch / "m.msh", "-o", scratch / "m.inp", "-o", scratch / "b.vtu"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  expectBinary(readWhole(scratch.path() / "a.vtu"));
  expectBinary(readWhole(scratch.path() / "b.vtu"));
  EXPECT_NE(readWhole(scratch.path() / "m.vtk").find("\nBINARY\n"), std::string::npos);
  // rfind from position 0 can match only at the very start, which makes this a prefix test.
  EXPECT_EQ(readWhole(scratch.path() / "m.msh").rfind("$MeshFormat\n4.1 1 8\n", 0), 0U);
  EXPECT_EQ(readWhole(scratch.path() / "m.inp"), readWhole(scratch.path() / "plain.inp"));
}

TEST(GridVtuEncoding, StandardOutputTakesBothEncodings) {
  // Standard output has no file name with an extension, so --format names the format.
  const Finished ascii = runGrid({"2", "3", "--quiet", "-o", "-", "--format", "vtu"});
  ASSERT_EQ(ascii.exitCode, 0) << ascii.err;
  expectAscii(ascii.out);
  const Finished binary = runGrid({"2", "3", "--quiet", "-o", "-", "--format", "vtu", "--binary"});
  ASSERT_EQ(binary.exitCode, 0) << binary.err;
  expectBinary(binary.out);
}

}  // namespace
}  // namespace rectmesh::test
