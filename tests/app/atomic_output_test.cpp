// The complete-or-untouched output set of rectmesh-grid, in process, where a test can change the
// folder between writing and committing.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "atomic_output.hpp"
#include "grid_harness.hpp"

namespace rectmesh::test {
namespace {

using grid::AtomicOutputs;
using grid::OutputError;
using Contents = std::map<std::string, std::string>;

class AtomicOutputsTest : public ::testing::Test {
 protected:
  void SetUp() override { writeWhole(scratch() / "kept.vtu", "old"); }

  [[nodiscard]] const ScratchFolder& scratch() const noexcept { return folder; }

  // Writes both outputs completely, without committing.
  void writeBoth(AtomicOutputs& outputs) const {
    outputs.begin(scratch() / "kept.vtu") << "new";
    outputs.end();
    outputs.begin(scratch() / "b.vtu") << "b";
    outputs.end();
  }

 private:
  ScratchFolder folder;
};

TEST_F(AtomicOutputsTest, CommitPutsEveryOutputInPlaceAndLeavesNoTemporary) {
  {
    AtomicOutputs outputs;
    writeBoth(outputs);
    EXPECT_EQ(folderContents(scratch().path()).size(), 3U) << "one temporary per new content";
    outputs.commit();
  }
  EXPECT_EQ(folderContents(scratch().path()), (Contents{{"kept.vtu", "new"}, {"b.vtu", "b"}}));
}

TEST_F(AtomicOutputsTest, WithoutCommitNothingChanges) {
  {
    AtomicOutputs outputs;
    writeBoth(outputs);
  }
  EXPECT_EQ(folderContents(scratch().path()), (Contents{{"kept.vtu", "old"}}));
}

// A file that appears under a new output's name meanwhile is someone else's: it is kept, and
// the output already put in place goes back to its old content.
TEST_F(AtomicOutputsTest, ACommitThatFailsHalfwayPutsTheEarlierOutputsBack) {
  {
    AtomicOutputs outputs;
    writeBoth(outputs);
    writeWhole(scratch() / "b.vtu", "someone else's");
    EXPECT_THROW(outputs.commit(), OutputError);
  }
  EXPECT_EQ(folderContents(scratch().path()),
            (Contents{{"kept.vtu", "old"}, {"b.vtu", "someone else's"}}));
}

}  // namespace
}  // namespace rectmesh::test
