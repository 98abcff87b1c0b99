// rectmesh-grid's outputs end to end: every file complete or untouched, whatever fails.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "grid_harness.hpp"

namespace rectmesh::test {
namespace {

// What a failing run is given besides the scratch folder.
enum class Place {
  Folder,          // the scratch folder only
  FullFilesystem,  // "FULL/" is a 64 KiB tmpfs, already holding kept.vtu
  ReadOnly,        // "RO/" is a read-only tmpfs holding kept.vtu
};

struct Failure {
  const char* name;
  Place place;
  std::vector<std::string> arguments;  // "DIR/", "FULL/" and "RO/" name the folders
  Output output;
  std::string reason;  // what the message must say beside the file's name
  std::string named;
};

void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

class FailingRun : public ::testing::TestWithParam<Failure> {};

std::string substituted(const std::string& argument, const std::map<std::string, std::string>& at) {
  for (const auto& [prefix, folder] : at) {
    if (argument.rfind(prefix, 0) == 0) {
      return folder + "/" + argument.substr(prefix.size());
    }
  }
  return argument;
}

TEST_P(FailingRun, ExitsOneNamingTheFileAndLeavesEveryFileAsItWas) {
  const Failure& failure = GetParam();
  ScratchFolder scratch;
  writeWhole(scratch / "kept.vtu", "old");
  std::map<std::string, std::string> folders{{"DIR/", scratch.path().string()}};
  std::unique_ptr<MountedTmpfs> mounted;
  if (failure.place != Place::Folder) {
    mounted = std::make_unique<MountedTmpfs>(scratch.path() / "mounted", 64 * 1024);
    writeWhole(mounted->path() / "kept.vtu", "old");
    if (failure.place == Place::ReadOnly) {
      mounted->makeReadOnly();
    }
    folders[failure.place == Place::ReadOnly ? "RO/" : "FULL/"] = mounted->path().string();
  }
  std::vector<std::string> arguments;
  for (const std::string& argument : failure.arguments) {
    arguments.push_back(substituted(argument, folders));
  }
  const auto scratchBefore = folderContents(scratch.path());
  const auto mountedBefore =
      mounted ? folderContents(mounted->path()) : std::map<std::string, std::string>{};

  const Finished run = runGrid(arguments, failure.output);

  EXPECT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.err.rfind("rectmesh-grid: ", 0), 0U) << run.err;
  EXPECT_NE(run.err.find(substituted(failure.named, folders)), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(failure.reason), std::string::npos) << run.err;
  EXPECT_EQ(folderContents(scratch.path()), scratchBefore);
  if (mounted) {
    EXPECT_EQ(folderContents(mounted->path()), mountedBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Grid, FailingRun,
    ::testing::Values(Failure{"NoSuchFolder",
                              Place::Folder,
                              {"2", "3", "-o", "DIR/missing/mesh.vtu"},
                              Output::Pipe,
                              "No such file or directory",
                              "DIR/missing/mesh.vtu"},
                      Failure{"FolderAsOutput",
                              Place::Folder,
                              {"2", "3", "--format", "vtk", "-o", "DIR/"},
                              Output::Pipe,
                              "folder",
                              "DIR/"},
                      Failure{"FullDevice",
                              Place::Folder,
                              {"2", "3", "--format", "vtk", "-o", "/dev/full"},
                              Output::Pipe,
                              "No space left on device",
                              "/dev/full"},
                      Failure{"FullFilesystem",
                              Place::FullFilesystem,
                              {"60", "60", "-o", "FULL/kept.vtu"},
                              Output::Pipe,
                              "No space left on device",
                              "FULL/kept.vtu"},
                      Failure{"FullFilesystemNewFile",
                              Place::FullFilesystem,
                              {"60", "60", "-o", "FULL/new.msh"},
                              Output::Pipe,
                              "No space left on device",
                              "FULL/new.msh"},
                      Failure{"ReadOnlyFilesystem",
                              Place::ReadOnly,
                              {"2", "3", "-o", "RO/kept.vtu"},
                              Output::Pipe,
                              "Read-only file system",
                              "RO/kept.vtu"},
                      Failure{"SecondOutputInNoFolder",
                              Place::Folder,
                              {"2", "3", "-o", "DIR/kept.vtu", "-o", "DIR/missing/b.msh"},
                              Output::Pipe,
                              "No such file or directory",
                              "DIR/missing/b.msh"},
                      Failure{"SecondOutputFillsItsFilesystem",
                              Place::FullFilesystem,
                              {"60", "60", "-o", "DIR/kept.vtu", "-o", "FULL/b.vtk"},
                              Output::Pipe,
                              "No space left on device",
                              "FULL/b.vtk"},
                      Failure{
                          "SecondOutputAFullDevice",
                          Place::Folder,
                          {"2", "3", "-o", "DIR/kept.vtu", "--format", "inp", "-o", "/dev/full"},
                          Output::Pipe,
                          "No space left on device",
                          "/dev/full"},
                      Failure{"SummaryNotWritable",
                              Place::Folder,
                              {"2", "3", "-o", "DIR/kept.vtu"},
                              Output::DevFull,
                              "No space left on device",
                              "standard output"},
                      Failure{"SummaryReaderGone",
                              Place::Folder,
                              {"2", "3", "-o", "DIR/kept.vtu"},
                              Output::PipeWithoutReader,
                              "Broken pipe",
                              "standard output"},
                      Failure{"StandardOutputNotWritable",
                              Place::Folder,
                              {"2", "3", "-o", "DIR/kept.vtu", "--format", "svg", "-o", "-"},
                              Output::DevFull,
                              "No space left on device",
                              "standard output"}),
    [](const ::testing::TestParamInfo<Failure>& param) { return std::string(param.param.name); });

TEST(GridFiles, ReplacesAnExistingFileKeepingItsPermissions) {
  ScratchFolder scratch;
  writeWhole(scratch / "mesh.vtk", "old");
  ASSERT_EQ(::chmod((scratch / "mesh.vtk").c_str(), 0640), 0);
  const Finished run = runGrid({"2", "3", "--quiet", "-o", scratch / "mesh.vtk"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string content = readWhole(scratch.path() / "mesh.vtk");
  EXPECT_EQ(content.rfind("# vtk DataFile", 0), 0U) << content.substr(0, 40);
  struct stat status {};
  ASSERT_EQ(::stat((scratch / "mesh.vtk").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777U, 0640U);
  EXPECT_EQ(folderContents(scratch.path()).size(), 1U);
}

TEST(GridFiles, ReplacesTheFileALinkNamesKeepingTheLink) {
  ScratchFolder scratch;
  writeWhole(scratch / "real.vtk", "old");
  std::filesystem::create_symlink("real.vtk", scratch.path() / "link.vtk");
  const Finished run = runGrid({"2", "3", "--quiet", "-o", scratch / "link.vtk"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(std::filesystem::is_symlink(scratch.path() / "link.vtk"));
  EXPECT_EQ(readWhole(scratch.path() / "real.vtk").rfind("# vtk DataFile", 0), 0U);
  EXPECT_EQ(folderContents(scratch.path()).size(), 2U);
}

// Synchronised on the temporary's appearance, not on time: the signal comes while it is written.
TEST(GridFiles, ARunEndedBySignalLeavesNoTemporary) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    ScratchFolder scratch;
    writeWhole(scratch / "kept.vtu", "old");
    ChildProcess child(gridProgram, {"1500", "1500", "-o", scratch / "kept.vtu"}, Input::Empty,
                       Output::Pipe);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (folderContents(scratch.path()).size() < 2 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(folderContents(scratch.path()).size(), 2U) << "no temporary appeared";
    ASSERT_EQ(::kill(child.processId(), signal), 0);
    const Finished run = child.finish(std::chrono::seconds(60));
    EXPECT_EQ(run.signal, signal);
    EXPECT_EQ(folderContents(scratch.path()),
              (std::map<std::string, std::string>{{"kept.vtu", "old"}}));
  }
}

TEST(GridFiles, WritesADeviceInPlaceInsteadOfReplacingIt) {
  const Finished run = runGrid({"2", "3", "--format", "vtu", "-o", "/dev/null"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  struct stat status {};
  ASSERT_EQ(::stat("/dev/null", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode)) << "/dev/null was replaced";
}

TEST(GridFiles, WritesAPipeInPlace) {
  ScratchFolder scratch;
  const std::string pipe = scratch / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = readWhole(pipe); });
  const Finished run = runGrid({"2", "3", "--quiet", "--format", "vtk", "-o", pipe});
  reader.join();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(received.rfind("# vtk DataFile", 0), 0U) << received.substr(0, 40);
  struct stat status {};
  ASSERT_EQ(::stat(pipe.c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the pipe was replaced";
}

TEST(GridFiles, MeshOnStandardOutputMovesTheSummaryToStandardError) {
  ScratchFolder scratch;
  const Finished run = runGrid({"2", "3", "-o", scratch / "a.msh", "--format", "vtk", "-o", "-"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind("# vtk DataFile", 0), 0U) << run.out.substr(0, 40);
  EXPECT_EQ(run.err, "elements: 6\nnodes: 12\nrule: rows\nbandwidth: 5\nprofile: 41\nwrote: " +
                         scratch / "a.msh" + "\nwrote: -\n");
}

// Every output of a run is in the format its extension names, and the same run gives the same
// bytes whether a file is new or replaced.
TEST(GridFiles, EachFileGetsTheFormatOfItsExtension) {
  ScratchFolder scratch;
  const std::map<std::string, std::string> starts{
      {"m.vtu", "<?xml"},    {"m.vtk", "# vtk DataFile"}, {"m.msh", "$MeshFormat"},
      {"m.inp", "*Heading"}, {"m.svg", "<svg"},           {"m.data", "$MeshFormat"}};
  std::vector<std::string> arguments{"3", "2", "--quiet", "--format", "msh"};
  for (const auto& [name, start] : starts) {
    arguments.insert(arguments.end(), {"-o", scratch / name});
  }
  ASSERT_EQ(runGrid(arguments).exitCode, 0);
  const auto first = folderContents(scratch.path());
  for (const auto& [name, start] : starts) {
    ASSERT_EQ(first.count(name), 1U) << name;
    EXPECT_NE(first.at(name).find(start), std::string::npos) << name;
  }
  ASSERT_EQ(runGrid(arguments).exitCode, 0);
  EXPECT_EQ(folderContents(scratch.path()), first);
}

// Through script(1), which gives the program a terminal for standard error.
TEST(GridFiles, ShowsProgressOnlyOnATerminal) {
  ScratchFolder scratch;
  const std::string command = gridProgram + " 700 700 -o " + scratch / "big.vtk";
  const Finished onTerminal =
      runGrid({"-qec", command, "/dev/null"}, Output::Pipe, "/usr/bin/script");
  ASSERT_EQ(onTerminal.exitCode, 0) << onTerminal.err;
  EXPECT_NE(onTerminal.out.find("rectmesh-grid: writing " + scratch / "big.vtk" + "  100%"),
            std::string::npos)
      << onTerminal.out.substr(0, 400);
  const Finished quiet =
      runGrid({"-qec", command + " --quiet", "/dev/null"}, Output::Pipe, "/usr/bin/script");
  EXPECT_EQ(quiet.out, "");

  const Finished notTerminal = runGrid({"700", "700", "-o", scratch / "big.vtk"});
  EXPECT_EQ(notTerminal.err, "");
}

}  // namespace
}  // namespace rectmesh::test
