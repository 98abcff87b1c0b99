// The complete-or-untouched output set of rectmesh-grid, in process, where a test can change the
// folder between writing and committing, and make any file operation fail or be interrupted.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "atomic_output.hpp"
#include "file_operations.hpp"
#include "grid_harness.hpp"

namespace rectmesh::test {
namespace {

using grid::AtomicOutputs;
using grid::FileOperations;
using grid::OutputError;
using Contents = std::map<std::string, std::string>;

// The operations a test can make fail.
enum class Call { CreateTemporary, ChangeMode, Sync, Close, RenameWithFlags, Rename, Count };

// The nth call (counting from 1) of call fails with error; from then on every one does if
// fromThenOn. With a signal instead, the call works and the signal is raised right after it.
struct Fault {
  Call call;
  int nth;
  int error = 0;
  bool fromThenOn = false;
  int signal = 0;
};

// Plain functions stand in for the system's calls, so what they do is set here, per test.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
std::vector<Fault> faults;
std::map<Call, int> calls;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

// Whether this call fails; counts it.
bool failsNow(Call call) {
  const int nth = ++calls[call];
  const auto failing = std::find_if(faults.begin(), faults.end(), [&](const Fault& fault) {
    return fault.call == call && fault.signal == 0 &&
           (nth == fault.nth || (fault.fromThenOn && nth > fault.nth));
  });
  if (failing == faults.end()) {
    return false;
  }
  errno = failing->error;
  return true;
}

int raiseAfter(Call call, int result) {
  for (const Fault& fault : faults) {
    if (fault.call == call && fault.signal != 0 && calls[call] == fault.nth) {
      static_cast<void>(std::raise(fault.signal));
    }
  }
  return result;
}

const FileOperations& real() { return grid::systemFileOperations(); }

constexpr FileOperations faulty{
    [](char* pattern) {
      return failsNow(Call::CreateTemporary)
                 ? -1
                 : raiseAfter(Call::CreateTemporary, real().createTemporary(pattern));
    },
    [](int fd, mode_t mode) {
      return failsNow(Call::ChangeMode) ? -1 : real().changeMode(fd, mode);
    },
    [](int fd, uid_t owner, gid_t group) { return real().changeOwner(fd, owner, group); },
    [](int fd) { return failsNow(Call::Sync) ? -1 : real().sync(fd); },
    [](int fd) {
      // A failed close still closes.
      return failsNow(Call::Close) ? (real().close(fd), -1) : real().close(fd);
    },
    [](const char* from, const char* to, unsigned flags) {
      return failsNow(Call::RenameWithFlags)
                 ? -1
                 : raiseAfter(Call::RenameWithFlags, real().renameWithFlags(from, to, flags));
    },
    [](const char* from, const char* to) {
      return failsNow(Call::Rename) ? -1 : raiseAfter(Call::Rename, real().rename(from, to));
    },
    [](const char* path) { return real().unlink(path); }};

// The folder as it was.
const Contents untouched{{"kept.vtu", "old"}};

// Every output in place.
const Contents allNew{{"kept.vtu", "kept new"}, {"b.vtu", "b new"}, {"c.vtu", "c new"}};

// kept.vtu exists and is replaced; b.vtu and c.vtu are new.
class AtomicOutputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    faults.clear();
    calls.clear();
    writeWhole(scratch() / "kept.vtu", "old");
  }
  void TearDown() override { faults.clear(); }

  [[nodiscard]] const ScratchFolder& scratch() const noexcept { return folder; }

  [[nodiscard]] std::vector<std::string> paths() const {
    return {scratch() / "kept.vtu", scratch() / "b.vtu", scratch() / "c.vtu"};
  }

  // Writes every output completely, without committing.
  void writeAll(AtomicOutputs& outputs) const {
    for (const std::string& path : paths()) {
      outputs.begin(path) << std::filesystem::path(path).stem().string() << " new";
      outputs.end();
    }
  }

  // text with every "DIR/" naming the scratch folder.
  [[nodiscard]] std::string inScratch(std::string text) const {
    for (auto at = text.find("DIR/"); at != std::string::npos; at = text.find("DIR/", at)) {
      text.replace(at, 4, scratch() / "");
    }
    return text;
  }

 private:
  ScratchFolder folder;
};

TEST_F(AtomicOutputsTest, CommitPutsEveryOutputInPlaceAndLeavesNoTemporary) {
  {
    AtomicOutputs outputs(paths(), faulty);
    writeAll(outputs);
    EXPECT_EQ(folderContents(scratch().path()).size(), 4U) << "one temporary per new content";
    outputs.commit();
    outputs.finish();
  }
  EXPECT_EQ(folderContents(scratch().path()), allNew);
}

// A writer handed the descriptor writes the content itself; a temporary it has synced is not
// synced again, one it has not is, and standard output or a device is never a temporary.
TEST_F(AtomicOutputsTest, ADescriptorsTemporaryIsSyncedOnceByWhoeverSaysSo) {
  {
    AtomicOutputs outputs(paths(), faulty);
    for (const std::string& path : paths()) {
      const int fd = outputs.beginDescriptor(path);
      EXPECT_TRUE(outputs.currentIsTemporary());
      const std::string content = std::filesystem::path(path).stem().string() + " new";
      ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
      const bool writerSynced = path != paths().back();
      const int syncsBefore = calls[Call::Sync];
      outputs.end(writerSynced);
      EXPECT_EQ(calls[Call::Sync] - syncsBefore, writerSynced ? 0 : 1) << path;
    }
    outputs.commit();
    outputs.finish();
  }
  EXPECT_EQ(folderContents(scratch().path()), allNew);
  AtomicOutputs devices({"/dev/null"}, faulty);
  static_cast<void>(devices.beginDescriptor("/dev/null"));
  EXPECT_FALSE(devices.currentIsTemporary());
  devices.end();
}

// A failed close says so even when the writer did the sync.
TEST_F(AtomicOutputsTest, ACloseFailingAfterTheWritersSyncIsReported) {
  faults = {{Call::Close, 1, EDQUOT}};
  {
    AtomicOutputs outputs(paths(), faulty);
    static_cast<void>(outputs.beginDescriptor(paths().front()));
    try {
      outputs.end(true);
      ADD_FAILURE() << "the failed close went unreported";
    } catch (const OutputError& error) {
      EXPECT_EQ(std::string(error.what()),
                inScratch("DIR/kept.vtu: cannot write: Disk quota exceeded"));
    }
  }
  EXPECT_EQ(folderContents(scratch().path()), untouched);
}

TEST_F(AtomicOutputsTest, WithoutCommitNothingChanges) {
  {
    AtomicOutputs outputs(paths(), faulty);
    writeAll(outputs);
  }
  EXPECT_EQ(folderContents(scratch().path()), untouched);
}

// Until finish the old files are kept, so a run that fails after commit (its summary cannot be
// written) puts everything back, whether it says so or is merely ended.
TEST_F(AtomicOutputsTest, ACommittedSetGoesBackUntilFinished) {
  {
    AtomicOutputs outputs(paths(), faulty);
    writeAll(outputs);
    outputs.commit();
    EXPECT_EQ(outputs.rollBack(), inScratch("unchanged: DIR/kept.vtu, DIR/b.vtu, DIR/c.vtu"));
  }
  EXPECT_EQ(folderContents(scratch().path()), untouched);
  {
    AtomicOutputs outputs(paths(), faulty);
    writeAll(outputs);
    outputs.commit();
  }
  EXPECT_EQ(folderContents(scratch().path()), untouched);
}

// A set's .pvtu is one run's from its check until its outputs are gone: another meets the lock
// on the old file while this one writes, and on the new one once it is in place, while this one
// may still put the old back. A new set has no file to lock until its own is in place.
TEST_F(AtomicOutputsTest, ASetIsLockedFromItsCheckUntilItsOutputsAreGone) {
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "an existing set" : "a new set");
    const std::string pvtu = scratch() / (existing ? "kept.vtu" : "new.vtu");
    const std::vector<grid::RequestedOutput> set{{pvtu, {}, true}};
    const auto another = [&] {
      try {
        const AtomicOutputs other(set, faulty);
        return std::string("written");
      } catch (const OutputError& error) {
        return std::string(error.what());
      }
    };
    const std::string refused = pvtu + ": another run is writing this set";
    {
      AtomicOutputs outputs(set, faulty);
      EXPECT_EQ(another(), existing ? refused : "written");
      outputs.begin(pvtu) << "new";
      outputs.end();
      outputs.commit();
      EXPECT_EQ(another(), refused);
      outputs.finish();
      EXPECT_EQ(another(), refused);
    }
    EXPECT_EQ(another(), "written");
    EXPECT_EQ(readWhole(pvtu), "new");
  }
}

// A file that appears under a new output's name meanwhile is someone else's: it is kept, and
// the outputs already put in place go back to what they were.
TEST_F(AtomicOutputsTest, ACommitThatFailsHalfwayPutsTheEarlierOutputsBack) {
  {
    AtomicOutputs outputs(paths(), faulty);
    writeAll(outputs);
    writeWhole(scratch() / "c.vtu", "someone else's");
    EXPECT_THROW(outputs.commit(), OutputError);
  }
  EXPECT_EQ(folderContents(scratch().path()),
            (Contents{{"kept.vtu", "old"}, {"c.vtu", "someone else's"}}));
}

// Created files get the mask's permissions, and the mask stays as it was for whatever comes
// next.
TEST_F(AtomicOutputsTest, NewFilesFollowTheMaskAndLeaveItSet) {
  const mode_t previous = ::umask(022);
  {
    AtomicOutputs outputs(paths(), faulty);
    writeAll(outputs);
    outputs.commit();
    outputs.finish();
  }
  const mode_t mask = ::umask(previous);
  EXPECT_EQ(mask, 022U);
  for (const char* name : {"b.vtu", "c.vtu"}) {
    struct stat status {};
    ASSERT_EQ(::stat((scratch() / name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777U, 0644U) << name;
  }
}

struct FailedStep {
  const char* name;
  std::vector<Fault> faults;
  std::string message;  // part of the error's message; DIR/ is the scratch folder
  Contents left;        // the folder afterwards
};

void PrintTo(const FailedStep& step, std::ostream* out) { *out << step.name; }

class FailingStep : public AtomicOutputsTest, public ::testing::WithParamInterface<FailedStep> {};

TEST_P(FailingStep, FailsNamingTheFileAndSaysWhatIsUnchanged) {
  faults = GetParam().faults;
  std::string message;
  {
    AtomicOutputs outputs(paths(), faulty);
    try {
      writeAll(outputs);
      outputs.commit();
      outputs.finish();
    } catch (const OutputError& error) {
      message = error.what();
    }
  }
  faults.clear();
  EXPECT_NE(message.find(inScratch(GetParam().message)), std::string::npos) << message;
  EXPECT_EQ(folderContents(scratch().path()), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, FailingStep,
    ::testing::Values(
        FailedStep{"CreateFails",
                   {{Call::CreateTemporary, 2, EACCES}},
                   "DIR/b.vtu: cannot create: Permission denied",
                   untouched},
        FailedStep{"ChangeModeFails",
                   {{Call::ChangeMode, 1, EPERM}},
                   "DIR/kept.vtu: cannot create: Operation not permitted",
                   untouched},
        FailedStep{"SyncFails",
                   {{Call::Sync, 2, EIO}},
                   "DIR/b.vtu: cannot write: Input/output error",
                   untouched},
        FailedStep{"CloseFails",
                   {{Call::Close, 3, EDQUOT}},
                   "DIR/c.vtu: cannot write: Disk quota exceeded",
                   untouched},
        // The replaced file is swapped back, the new one removed again.
        FailedStep{"LastRenameFails",
                   {{Call::RenameWithFlags, 3, EIO}},
                   "DIR/c.vtu: cannot put in place: Input/output error; unchanged: "
                   "DIR/kept.vtu, DIR/b.vtu, DIR/c.vtu",
                   untouched},
        FailedStep{"SecondRenameFails",
                   {{Call::RenameWithFlags, 2, EXDEV}},
                   "DIR/b.vtu: cannot put in place: Invalid cross-device link; unchanged: "
                   "DIR/kept.vtu, DIR/b.vtu, DIR/c.vtu",
                   untouched},
        // Without renameat2 a replaced file is gone: the message says so.
        FailedStep{"PlainRenameFailsAfterReplacing",
                   {{Call::RenameWithFlags, 1, EINVAL, true}, {Call::Rename, 3, EIO}},
                   "DIR/c.vtu: cannot put in place: Input/output error; unchanged: DIR/b.vtu, "
                   "DIR/c.vtu; DIR/kept.vtu is new: its filesystem cannot put the old one back",
                   {{"kept.vtu", "kept new"}}}),
    [](const ::testing::TestParamInfo<FailedStep>& param) {
      return std::string(param.param.name);
    });

// Filesystems without renameat2's flags answer EINVAL, old kernels ENOSYS: a plain rename does.
class WithoutRenameFlags : public AtomicOutputsTest, public ::testing::WithParamInterface<int> {};

TEST_P(WithoutRenameFlags, PutsEveryOutputInPlaceByPlainRenames) {
  faults = {{Call::RenameWithFlags, 1, GetParam(), true}};
  {
    AtomicOutputs outputs(paths(), faulty);
    writeAll(outputs);
    outputs.commit();
    outputs.finish();
  }
  faults.clear();
  EXPECT_EQ(calls[Call::Rename], 3);
  EXPECT_EQ(folderContents(scratch().path()), allNew);
}

INSTANTIATE_TEST_SUITE_P(Outputs, WithoutRenameFlags, ::testing::Values(EINVAL, ENOSYS));

// An old file that cannot be swapped back is never removed: the message says where it is.
TEST_F(AtomicOutputsTest, AnOldFileThatCannotGoBackIsKeptAndNamed) {
  faults = {{Call::RenameWithFlags, 3, EIO}, {Call::RenameWithFlags, 4, EIO}};
  std::string message;
  {
    AtomicOutputs outputs(paths(), faulty);
    writeAll(outputs);
    try {
      outputs.commit();
    } catch (const OutputError& error) {
      message = error.what();
    }
  }
  faults.clear();
  const std::string is = "kept.vtu is new: its old content is in ";
  const auto at = message.find(is);
  ASSERT_NE(at, std::string::npos) << message;
  const std::string keptIn = message.substr(at + is.size());
  EXPECT_NE(message.find(inScratch("unchanged: DIR/b.vtu, DIR/c.vtu")), std::string::npos);
  EXPECT_EQ(readWhole(keptIn), "old") << message;
  EXPECT_EQ(folderContents(scratch().path()),
            (Contents{{"kept.vtu", "kept new"},
                      {std::filesystem::path(keptIn).filename().string(), "old"}}));
}

// A signal that comes while the set is created, put in place or put back waits until the step
// is whole; the handler then removes what is not an output, and the program ends by the signal.
struct Interrupted {
  const char* name;
  std::vector<Fault> faults;
  Contents left;
  bool rollsBack = false;  // puts the committed set back, as a summary that cannot be written does
};

void PrintTo(const Interrupted& interrupted, std::ostream* out) { *out << interrupted.name; }

class InterruptedStep : public AtomicOutputsTest,
                        public ::testing::WithParamInterface<Interrupted> {};

TEST_P(InterruptedStep, EndsByTheSignalWithEveryFileWholeAndNoTemporary) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const Interrupted& interrupted = GetParam();
  EXPECT_EXIT(
      {
        faults = interrupted.faults;
        AtomicOutputs outputs(paths(), faulty);
        try {
          writeAll(outputs);
          outputs.commit();
          if (interrupted.rollsBack) {
            static_cast<void>(outputs.rollBack());
          }
          // Past commit, the old files are what a signal removes: the new ones stay.
          static_cast<void>(std::raise(SIGTERM));
        } catch (const OutputError&) {
        }
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(folderContents(scratch().path()), interrupted.left);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, InterruptedStep,
    ::testing::Values(
        Interrupted{"JustAfterTheFirstTemporaryIsCreated",
                    {{Call::CreateTemporary, 1, 0, false, SIGTERM}},
                    untouched},
        Interrupted{"BetweenTwoRenames", {{Call::RenameWithFlags, 1, 0, false, SIGTERM}}, allNew},
        Interrupted{"AfterTheLastRename", {}, allNew},
        Interrupted{"WhilePuttingTheCommittedSetBack",
                    {{Call::Rename, 1, 0, false, SIGTERM}},
                    untouched,
                    true},
        Interrupted{"WhilePuttingBack",
                    {{Call::RenameWithFlags, 3, EIO}, {Call::Rename, 1, 0, false, SIGTERM}},
                    untouched}),
    [](const ::testing::TestParamInfo<Interrupted>& param) {
      return std::string(param.param.name);
    });

// Nor does a signal remove an old file that could not be put back.
TEST_F(AtomicOutputsTest, ASignalKeepsAnOldFileThatCouldNotGoBack) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::vector<Fault> puttingBackFails{{Call::RenameWithFlags, 3, EIO},
                                            {Call::RenameWithFlags, 4, EIO},
                                            {Call::Rename, 1, 0, false, SIGTERM}};
  EXPECT_EXIT(
      {
        faults = puttingBackFails;
        AtomicOutputs outputs(paths(), faulty);
        writeAll(outputs);
        outputs.commit();
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  std::multiset<std::string> left;
  for (const auto& [name, content] : folderContents(scratch().path())) {
    left.insert(content);
  }
  EXPECT_EQ(left, (std::multiset<std::string>{"kept new", "old"}));
}

}  // namespace
}  // namespace rectmesh::test
