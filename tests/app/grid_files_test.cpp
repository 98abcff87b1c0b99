// rectmesh-grid's outputs end to end: every file complete or untouched, whatever fails.

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <thread>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "grid_harness.hpp"

namespace rectmesh::test {
namespace {

// The unprivileged user the tests give files to and run the program as.
constexpr uid_t nobody = 65534;

using Contents = std::map<std::string, std::string>;

// What a failing run is given besides the scratch folder.
enum class Place {
  Folder,          // the scratch folder only
  FullFilesystem,  // "FULL/" is a 64 KiB tmpfs, already holding kept.vtu
  ReadOnly,        // "RO/" is a read-only tmpfs holding kept.vtu
  SizeLimit,       // the scratch folder, under a file size limit of 150 KiB (ulimit -f)
};

struct Failure {
  const char* name;
  Place place;
  std::vector<std::string> arguments;  // "DIR/", "FULL/" and "RO/" name the folders
  Output output;
  std::string reason;  // what the message must say beside the file's name; may start with DIR/
  std::string named;
};

void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

class FailingRun : public ::testing::TestWithParam<Failure> {};

// text with every word that starts "DIR/", "FULL/" or "RO/" in that folder.
std::string substituted(std::string text, const std::map<std::string, std::string>& at) {
  for (const auto& [prefix, folder] : at) {
    for (auto found = text.find(prefix); found != std::string::npos;
         found = text.find(prefix, found + 1)) {
      if (found == 0 || text[found - 1] == ' ') {
        text.replace(found, prefix.size(), folder + "/");
      }
    }
  }
  return text;
}

TEST_P(FailingRun, ExitsOneNamingTheFileAndLeavesEveryFileAsItWas) {
  const Failure& failure = GetParam();
  ScratchFolder scratch;
  writeWhole(scratch / "kept.vtu", "old");
  std::map<std::string, std::string> folders{{"DIR/", scratch.path().string()}};
  std::unique_ptr<MountedTmpfs> mounted;
  if (failure.place == Place::FullFilesystem || failure.place == Place::ReadOnly) {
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

  ChildSettings settings;
  if (failure.place == Place::SizeLimit) {
    settings.fileSizeLimit = 150 * 1024;
  }
  const Finished run = runGrid(arguments, settings, failure.output);

  EXPECT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.err.rfind("rectmesh-grid: ", 0), 0U) << run.err;
  EXPECT_NE(run.err.find(substituted(failure.named, folders)), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(substituted(failure.reason, folders)), std::string::npos) << run.err;
  EXPECT_EQ(folderContents(scratch.path()), scratchBefore);
  if (mounted) {
    EXPECT_EQ(folderContents(mounted->path()), mountedBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Grid, FailingRun,
    ::testing::Values(
        Failure{"NoSuchFolder",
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
        // Refused before anything is written: the file's size is known beforehand.
        Failure{"FullFilesystem",
                Place::FullFilesystem,
                {"60", "60", "-o", "FULL/kept.vtu"},
                Output::Pipe,
                " bytes), but its file system has ",
                "FULL/kept.vtu: needs "},
        Failure{"FullFilesystemNewFile",
                Place::FullFilesystem,
                {"60", "60", "-o", "FULL/new.msh"},
                Output::Pipe,
                " bytes), but its file system has ",
                "FULL/new.msh: needs "},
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
                " bytes), but its file system has ",
                "FULL/b.vtk: needs "},
        // Two files on one file system need their sizes together.
        Failure{"TwoOutputsFillTheirFilesystem",
                Place::FullFilesystem,
                {"30", "30", "-o", "FULL/a.vtu", "-o", "DIR/kept.vtu", "-o", "FULL/b.msh"},
                Output::Pipe,
                " bytes) together, but their file system has ",
                "FULL/a.vtu, FULL/b.msh: need "},
        // A box's outputs are put in place as a rectangle's: the first one's temporary goes.
        Failure{"BoxSecondOutputFillsItsFilesystem",
                Place::FullFilesystem,
                {"20", "20", "20", "-o", "DIR/kept.vtu", "--format", "inp", "-o", "FULL/b"},
                Output::Pipe,
                " bytes), but its file system has ",
                "FULL/b: needs "},
        Failure{"SecondOutputAFullDevice",
                Place::Folder,
                {"2", "3", "-o", "DIR/kept.vtu", "--format", "inp", "-o", "/dev/full"},
                Output::Pipe,
                "No space left on device",
                "/dev/full"},
        // Reaching the limit is a failed write, not a death that leaves the
        // temporary.
        Failure{"FileSizeLimit",
                Place::SizeLimit,
                {"60", "60", "-o", "DIR/kept.vtu"},
                Output::Pipe,
                "File too large",
                "DIR/kept.vtu"},
        // HDF5 writes its file by the temporary's name: a failed write of it, or of an XDMF
        // file's heavy data, leaves every file as it was all the same.
        Failure{"VtkhdfOverTheFileSizeLimit",
                Place::SizeLimit,
                {"60", "60", "-o", "DIR/m.vtkhdf", "-o", "DIR/kept.vtu"},
                Output::Pipe,
                "File too large",
                "DIR/m.vtkhdf"},
        Failure{"XdmfDataOverTheFileSizeLimit",
                Place::SizeLimit,
                {"60", "60", "-o", "DIR/m.xdmf", "-o", "DIR/kept.vtu"},
                Output::Pipe,
                "File too large",
                "DIR/m.xdmf"},
        Failure{"VtkhdfFillsItsFilesystem",
                Place::FullFilesystem,
                {"60", "60", "-o", "DIR/kept.vtu", "-o", "FULL/m.hdf"},
                Output::Pipe,
                " bytes), but its file system has ",
                "FULL/m.hdf: needs "},
        Failure{"XdmfFillsItsFilesystem",
                Place::FullFilesystem,
                {"30", "30", "30", "-o", "FULL/m.xdmf"},
                Output::Pipe,
                " but its file system has ",
                "FULL/m.xdmf"},
        Failure{"VtkhdfToADevice",
                Place::Folder,
                {"2", "3", "-o", "DIR/kept.vtu", "--format", "vtkhdf", "-o", "/dev/full"},
                Output::Pipe,
                "an HDF5 file needs a file it can seek",
                "/dev/full"},
        Failure{"SecondOutputOverTheFileSizeLimit",
                Place::SizeLimit,
                {"60", "60", "-o", "DIR/first.msh", "-o", "DIR/second.svg"},
                Output::Pipe,
                "File too large",
                "DIR/second.svg"},
        Failure{"SummaryNotWritable",
                Place::Folder,
                {"2", "3", "-o", "DIR/kept.vtu"},
                Output::DevFull,
                "cannot write the summary: No space left on device; unchanged: DIR/kept.vtu",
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

// A set of files fails as one, a rectangle's or a box's: whether a piece fails while the others
// are written, the .pvtu once every piece is, or the set fills its filesystem, every old file of
// the set stays as it was and no temporary is left.
struct SetFailure {
  const char* name;
  bool fullTmpfs;  // the set's folder a 64 KiB tmpfs, or else the scratch folder
  void (*prepare)(const std::filesystem::path& folder);  // made in the set's folder first
  // The file the message names, within the set's folder, or the files of which it names one.
  std::vector<std::string> named;
  // The mesh's sizes, each set of them well beyond 64 KiB in 4 pieces.
  std::vector<std::string> sizes{"60", "60"};
  // What the message says after the file's name.
  std::string reason = ": cannot write: No space left on device";  // a regular expression
};

void PrintTo(const SetFailure& failure, std::ostream* out) { *out << failure.name; }

// The old set: its .pvtu and four pieces.
void oldSet(const std::filesystem::path& folder) {
  writeWhole(folder / "set.pvtu", "old set");
  for (const char* piece : {"set_0.vtu", "set_1.vtu", "set_2.vtu", "set_3.vtu"}) {
    writeWhole(folder / piece, std::string("old ") + piece);
  }
}

// What a set refused for want of room is told, after its .pvtu's name.
const std::string needsRoom =
    R"(: needs [0-9.]+ [kMGTPE]B \([0-9]+ bytes\), but its file system has ([0-9.]+ [kMGTPE]B|[0-9]+ bytes) free)";

class FailingSet : public ::testing::TestWithParam<SetFailure> {};

TEST_P(FailingSet, ExitsOneNamingTheFileAndLeavesTheOldSetAsItWas) {
  const SetFailure& failure = GetParam();
  ScratchFolder scratch;
  std::optional<MountedTmpfs> mounted;
  if (failure.fullTmpfs) {
    mounted.emplace(scratch.path() / "full", 64 * 1024);
  }
  const std::filesystem::path folder = mounted ? mounted->path() : scratch.path();
  failure.prepare(folder);
  const auto before = folderContents(folder);
  std::vector<std::string> arguments = failure.sizes;
  arguments.insert(arguments.end(),
                   {"--parts", "4", "--threads", "4", "-o", (folder / "set.pvtu").string()});
  const Finished run = runGrid(arguments);
  EXPECT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.exitCode, 1) << run.err;
  // The whole message: the file, and what failed (a regular expression: the figures of a set
  // refused for want of room are the run's).
  const std::regex reason(failure.reason + "\n");
  EXPECT_TRUE(std::any_of(failure.named.begin(), failure.named.end(), [&](const std::string& name) {
    const std::string start = "rectmesh-grid: " + (folder / name).string();
    return run.err.rfind(start, 0) == 0 && std::regex_match(run.err.substr(start.size()), reason);
  })) << run.err;
  EXPECT_EQ(folderContents(folder), before);
}

INSTANTIATE_TEST_SUITE_P(
    Grid, FailingSet,
    ::testing::Values(
        // Pieces 0, 1 and 3 are written to their temporaries whole, beside the failing one.
        SetFailure{"APieceFailsBesideTheOthers",
                   false,
                   [](const std::filesystem::path& folder) {
                     oldSet(folder);
                     std::filesystem::remove(folder / "set_2.vtu");
                     std::filesystem::create_symlink("/dev/full", folder / "set_2.vtu");
                   },
                   {"set_2.vtu"}},
        SetFailure{"ThePvtuFailsAfterEveryPiece",
                   false,
                   [](const std::filesystem::path& folder) {
                     oldSet(folder);
                     std::filesystem::remove(folder / "set.pvtu");
                     std::filesystem::create_symlink("/dev/full", folder / "set.pvtu");
                   },
                   {"set.pvtu"}},
        // Refused before any piece is written, named by the .pvtu, the pieces' size counted.
        SetFailure{"TheSetFillsItsFilesystem", true, oldSet, {"set.pvtu"}, {"60", "60"}, needsRoom},
        // A box's pieces, blocks along two axes, fail alike.
        SetFailure{"APieceOfABoxFailsBesideTheOthers",
                   false,
                   [](const std::filesystem::path& folder) {
                     oldSet(folder);
                     std::filesystem::remove(folder / "set_1.vtu");
                     std::filesystem::create_symlink("/dev/full", folder / "set_1.vtu");
                   },
                   {"set_1.vtu"},
                   {"20", "30", "10"}},
        SetFailure{"ABoxsSetFillsItsFilesystem",
                   true,
                   oldSet,
                   {"set.pvtu"},
                   {"20", "30", "10"},
                   needsRoom}),
    [](const ::testing::TestParamInfo<SetFailure>& param) {
      return std::string(param.param.name);
    });

// The figure of a message, "123.4 kB" before at, in bytes: within half a tenth of its unit.
double kilobytesBefore(const std::string& message, const std::string& at) {
  const std::size_t end = message.find(" kB" + at);
  if (end == std::string::npos) {
    ADD_FAILURE() << "no kB figure before \"" << at << "\" in " << message;
    return 0.0;
  }
  const std::size_t start = message.rfind(' ', end - 1) + 1;
  return std::stod(message.substr(start, end - start));
}

// The run is refused before a byte is written, naming the file and both figures: the bytes the
// file would take (those the same mesh takes where there is room) and the file system's free
// space (statvfs's, the old file's own not counted free); the old file stays as it was.
TEST(GridFiles, AFileItsFilesystemHasNoRoomForIsRefusedNamingBothFigures) {
  ScratchFolder scratch;
  const Finished roomy = runGrid({"90", "90", "--quiet", "-o", scratch / "room.vtu"});
  ASSERT_EQ(roomy.exitCode, 0) << roomy.err;
  const std::uint64_t needed = std::filesystem::file_size(scratch.path() / "room.vtu");
  for (const bool replacing : {true, false}) {
    SCOPED_TRACE(replacing ? "replacing a file" : "a new file");
    MountedTmpfs small(scratch.path() / "small", std::size_t{256} * 1024);
    if (replacing) {
      writeWhole(small.path() / "mesh.vtu", std::string(100'000, 'o'));
    }
    const auto before = folderContents(small.path());
    struct statvfs space {};
    ASSERT_EQ(::statvfs(small.path().c_str(), &space), 0);
    const auto free = static_cast<double>(space.f_bavail * space.f_frsize);
    const std::string target = (small.path() / "mesh.vtu").string();
    const Finished run = runGrid({"90", "90", "-o", target});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out, "");
    const std::string stated = " (" + std::to_string(needed) + " bytes), but its file system has ";
    EXPECT_EQ(run.err.rfind("rectmesh-grid: " + target + ": needs ", 0), 0U) << run.err;
    EXPECT_NE(run.err.find(stated), std::string::npos) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - 6), " free\n") << run.err;
    EXPECT_NEAR(kilobytesBefore(run.err, " (" + std::to_string(needed)),
                static_cast<double>(needed) / 1000, 0.05);
    EXPECT_NEAR(kilobytesBefore(run.err, " free"), free / 1000, 0.05);
    EXPECT_LT(free, static_cast<double>(needed));
    EXPECT_EQ(folderContents(small.path()), before);
  }
  // With room, the file takes what the message said.
  MountedTmpfs large(scratch.path() / "large", std::size_t{1024} * 1024);
  const Finished fits = runGrid({"90", "90", "-o", (large.path() / "mesh.vtu").string()});
  EXPECT_EQ(fits.exitCode, 0) << fits.err;
  EXPECT_EQ(std::filesystem::file_size(large.path() / "mesh.vtu"), needed);
}

// Standard output and devices take no room of a file system: they are never refused for it.
TEST(GridFiles, StandardOutputAndDevicesAreNotCheckedForRoom) {
  ScratchFolder scratch;
  MountedTmpfs small(scratch.path() / "small", std::size_t{64} * 1024);
  std::filesystem::create_symlink("/dev/null", small.path() / "null.vtu");
  const Finished run = runGrid(
      {"90", "90", "-o", (small.path() / "null.vtu").string(), "--format", "vtu", "-o", "-"},
      Output::Pipe);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_GT(run.out.size(), std::size_t{64} * 1024);
  EXPECT_NE(run.err.find("\nwrote: - (" + std::to_string(run.out.size()) + " bytes)\n"),
            std::string::npos)
      << run.err;
}

// The pieces are written side by side, each with its share of the threads: the files are the same
// byte for byte whatever their number.
TEST(GridFiles, ASetIsTheSameWhateverTheThreads) {
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "ASCII");
    std::map<std::string, Contents> written;
    for (const char* threads : {"1", "3", "16"}) {
      ScratchFolder scratch;
      std::vector<std::string> arguments{
          "300",     "400", "--grade",   "1.001,0.999", "--rule", "columns",           "--quiet",
          "--parts", "6",   "--threads", threads,       "-o",     scratch / "set.pvtu"};
      if (binary) {
        arguments.emplace_back("--binary");
      }
      const Finished run = runGrid(arguments);
      ASSERT_EQ(run.exitCode, 0) << run.err;
      written[threads] = folderContents(scratch.path());
    }
    ASSERT_EQ(written["1"].size(), 7U);
    EXPECT_GT(written["1"]["set_5.vtu"].size(), std::size_t{1} << 20) << "smaller than a block";
    EXPECT_TRUE(written["3"] == written["1"]) << "3 threads differ from 1";
    EXPECT_TRUE(written["16"] == written["1"]) << "16 threads differ from 1";
  }
}

// Run as root, the replacement keeps the old file's owner and group too.
TEST(GridFiles, ReplacesAnExistingFileKeepingItsPermissionsOwnerAndGroup) {
  ScratchFolder scratch;
  writeWhole(scratch / "mesh.vtk", "old");
  ASSERT_EQ(::chmod((scratch / "mesh.vtk").c_str(), 0640), 0);
  ASSERT_EQ(::chown((scratch / "mesh.vtk").c_str(), nobody, nobody + 1), 0);
  const Finished run = runGrid({"2", "3", "--quiet", "-o", scratch / "mesh.vtk"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string content = readWhole(scratch.path() / "mesh.vtk");
  EXPECT_EQ(content.rfind("# vtk DataFile", 0), 0U) << content.substr(0, 40);
  struct stat status {};
  ASSERT_EQ(::stat((scratch / "mesh.vtk").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777U, 0640U);
  EXPECT_EQ(status.st_uid, nobody);
  EXPECT_EQ(status.st_gid, nobody + 1);
  EXPECT_EQ(folderContents(scratch.path()).size(), 1U);
}

// Another name for the old file is another file from then on: it keeps the old content.
TEST(GridFiles, AHardLinkToAReplacedFileKeepsTheOldContent) {
  ScratchFolder scratch;
  writeWhole(scratch / "mesh.vtk", "old");
  std::filesystem::create_hard_link(scratch.path() / "mesh.vtk", scratch.path() / "other.vtk");
  const Finished run = runGrid({"2", "3", "--quiet", "-o", scratch / "mesh.vtk"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(readWhole(scratch.path() / "mesh.vtk").rfind("# vtk DataFile", 0), 0U);
  EXPECT_EQ(readWhole(scratch.path() / "other.vtk"), "old");
}

TEST(GridFiles, ADanglingLinkGetsItsTargetCreated) {
  ScratchFolder scratch;
  std::filesystem::create_directory(scratch.path() / "sub");
  std::filesystem::create_symlink("sub/real.vtk", scratch.path() / "link.vtk");
  const Finished run = runGrid({"2", "3", "--quiet", "-o", scratch / "link.vtk"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(std::filesystem::read_symlink(scratch.path() / "link.vtk"), "sub/real.vtk");
  EXPECT_EQ(readWhole(scratch.path() / "sub/real.vtk").rfind("# vtk DataFile", 0), 0U);
  EXPECT_EQ(folderContents(scratch.path() / "sub").size(), 1U);
}

// The temporary's name must fit beside it too.
TEST(GridFiles, WritesAFileWhoseNameIsAsLongAsAFolderAllows) {
  ScratchFolder scratch;
  const std::string name = std::string(NAME_MAX - 4, 'n') + ".vtk";
  for (const char* content : {"new", "replaced"}) {
    SCOPED_TRACE(content);
    const Finished run = runGrid({"2", "3", "--quiet", "-o", scratch / name});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto contents = folderContents(scratch.path());
    ASSERT_EQ(contents.size(), 1U);
    ASSERT_EQ(contents.count(name), 1U);
    EXPECT_EQ(contents.at(name).rfind("# vtk DataFile", 0), 0U);
  }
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

// A .pvtu that is a link into another folder, to a set there or to none yet, gets its pieces
// beside the file it names, named after it: the set is whole where its .pvtu is, and the link
// stays.
TEST(GridFiles, ALinkedSetHasItsPiecesBesideTheFileTheLinkNames) {
  for (const bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "an existing set" : "a new set");
    ScratchFolder scratch;
    std::filesystem::create_directory(scratch.path() / "sets");
    std::filesystem::create_directory(scratch.path() / "other");
    std::filesystem::create_symlink("../other/real.pvtu", scratch.path() / "sets/link.pvtu");
    if (existing) {
      writeWhole(scratch / "other/real.pvtu", "old");
      writeWhole(scratch / "other/real_1.vtu", "old");
    }
    const Finished run = runGrid({"2", "3", "--parts", "2", "-o", scratch / "sets/link.pvtu"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(
        run.out.find("\nwrote: " + scratch / "sets/link.pvtu" + " (pieces " +
                     scratch / "sets/../other/real_0.vtu" + " .. " +
                     scratch / "sets/../other/real_1.vtu" + "; " +
                     std::to_string(setSize(scratch / "other/real.pvtu", 2)) + " bytes in all)\n"),
        std::string::npos)
        << run.out;
    EXPECT_EQ(std::filesystem::read_symlink(scratch.path() / "sets/link.pvtu"),
              "../other/real.pvtu");
    EXPECT_EQ(folderContents(scratch.path() / "sets").size(), 1U);
    const Contents set = folderContents(scratch.path() / "other");
    ASSERT_EQ(set.size(), 3U);
    EXPECT_NE(set.at("real.pvtu")
                  .find("<Piece Source=\"real_0.vtu\"/>\n"
                        "    <Piece Source=\"real_1.vtu\"/>"),
              std::string::npos)
        << set.at("real.pvtu");
    for (const char* piece : {"real_0.vtu", "real_1.vtu"}) {
      ASSERT_EQ(set.count(piece), 1U) << piece;
      EXPECT_NE(set.at(piece).find("<VTKFile type=\"UnstructuredGrid\""), std::string::npos);
    }
  }
}

// The signals that end a program by default and can be caught.
class EndedBySignal : public ::testing::TestWithParam<int> {};

// The program is held in a write to a pipe, with one output's temporary complete and written
// before it, when the signal comes: no sleep decides when.
TEST_P(EndedBySignal, LeavesNoTemporaryAndEndsAsTheSignalWould) {
  const int signal = GetParam();
  ScratchFolder scratch;
  writeWhole(scratch / "kept.vtu", "old");
  HeldOutput held(scratch.path() / "held.vtk");
  ChildProcess child(gridProgram,
                     {"60", "60", "-o", scratch / "kept.vtu", "-o", held.path().string(), "-o",
                      scratch / "new.msh"},
                     Input::Empty, Output::Pipe);
  ASSERT_TRUE(held.waitUntilWriting(std::chrono::seconds(60))) << "the program never wrote";
  EXPECT_EQ(folderContents(scratch.path()).size(), 3U) << "kept.vtu's temporary is not there";
  ASSERT_EQ(::kill(child.processId(), signal), 0);
  const Finished run = child.finish(std::chrono::seconds(60));
  EXPECT_EQ(run.signal, signal) << run.err;
  EXPECT_EQ(folderContents(scratch.path()),
            (Contents{{"kept.vtu", "old"}, {"held.vtk", "(not a file)"}}));
}

INSTANTIATE_TEST_SUITE_P(Grid, EndedBySignal,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
                                           SIGALRM, SIGVTALRM, SIGPROF),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return std::string(sigabbrev_np(param.param));
                         });

// However many temporaries there are, a signal takes every one of them.
TEST(GridFiles, ASignalRemovesTheTemporariesOfAHundredOutputs) {
  ScratchFolder scratch;
  std::vector<std::string> arguments{"60", "60", "--format", "vtk"};
  for (int output = 0; output < 100; ++output) {
    arguments.insert(arguments.end(), {"-o", scratch / ("mesh" + std::to_string(output))});
  }
  HeldOutput held(scratch.path() / "held.vtk");
  arguments.insert(arguments.end(), {"-o", held.path().string()});
  ChildProcess child(gridProgram, arguments, Input::Empty, Output::Pipe);
  ASSERT_TRUE(held.waitUntilWriting(std::chrono::seconds(60))) << "the program never wrote";
  EXPECT_EQ(folderContents(scratch.path()).size(), 101U) << "not every temporary is there";
  ASSERT_EQ(::kill(child.processId(), SIGTERM), 0);
  const Finished run = child.finish(std::chrono::seconds(60));
  EXPECT_EQ(run.signal, SIGTERM) << run.err;
  EXPECT_EQ(folderContents(scratch.path()), (Contents{{"held.vtk", "(not a file)"}}));
}

// HDF5 writes the temporaries of a VTKHDF file and of an XDMF file's data by their names: a signal
// takes them, and the XDMF file's, like any other.
TEST(GridFiles, ASignalRemovesTheTemporariesOfHdf5Files) {
  ScratchFolder scratch;
  writeWhole(scratch / "kept.vtkhdf", "old");
  writeWhole(scratch / "m.h5", "old data");
  HeldOutput held(scratch.path() / "held.vtk");
  ChildProcess child(gridProgram,
                     {"60", "60", "-o", scratch / "kept.vtkhdf", "-o", scratch / "m.xdmf", "-o",
                      held.path().string()},
                     Input::Empty, Output::Pipe);
  ASSERT_TRUE(held.waitUntilWriting(std::chrono::seconds(60))) << "the program never wrote";
  EXPECT_EQ(folderContents(scratch.path()).size(), 6U) << "not every temporary is there";
  ASSERT_EQ(::kill(child.processId(), SIGTERM), 0);
  const Finished run = child.finish(std::chrono::seconds(60));
  EXPECT_EQ(run.signal, SIGTERM) << run.err;
  EXPECT_EQ(folderContents(scratch.path()),
            (Contents{{"kept.vtkhdf", "old"}, {"m.h5", "old data"}, {"held.vtk", "(not a file)"}}));
}

// The temporaries of a set, every piece's and the .pvtu's, go with a signal like any other.
TEST(GridFiles, ASignalRemovesTheTemporariesOfASet) {
  ScratchFolder scratch;
  writeWhole(scratch / "set_1.vtu", "old");
  HeldOutput held(scratch.path() / "held.vtk");
  ChildProcess child(
      gridProgram,
      {"60", "60", "--parts", "3", "-o", scratch / "set.pvtu", "-o", held.path().string()},
      Input::Empty, Output::Pipe);
  ASSERT_TRUE(held.waitUntilWriting(std::chrono::seconds(60))) << "the program never wrote";
  EXPECT_EQ(folderContents(scratch.path()).size(), 6U) << "not every temporary is there";
  ASSERT_EQ(::kill(child.processId(), SIGTERM), 0);
  const Finished run = child.finish(std::chrono::seconds(60));
  EXPECT_EQ(run.signal, SIGTERM) << run.err;
  EXPECT_EQ(folderContents(scratch.path()),
            (Contents{{"set_1.vtu", "old"}, {"held.vtk", "(not a file)"}}));
}

// A piece that cannot be put in place takes the pieces put in place before it back: the set is
// all new or all as it was.
TEST(GridFiles, APieceThatCannotBePutInPlaceTakesTheWholeSetBack) {
  ScratchFolder scratch;
  writeWhole(scratch / "set_0.vtu", "old");
  HeldOutput held(scratch.path() / "held.vtk");
  ChildProcess child(
      gridProgram,
      {"60", "60", "--parts", "3", "-o", scratch / "set.pvtu", "-o", held.path().string()},
      Input::Empty, Output::Pipe);
  ASSERT_TRUE(held.waitUntilWriting(std::chrono::seconds(60))) << "the program never wrote";
  writeWhole(scratch / "set_2.vtu", "someone else's");
  held.drain();
  const Finished run = child.finish(std::chrono::seconds(60));
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("rectmesh-grid: " + scratch / "set_2.vtu" +
                         ": cannot put in place: File exists"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("unchanged: " + scratch / "set_0.vtu" + ", " + scratch / "set_1.vtu" +
                         ", " + scratch / "set_2.vtu" + ", " + scratch / "set.pvtu"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(folderContents(scratch.path()), (Contents{{"set_0.vtu", "old"},
                                                      {"set_2.vtu", "someone else's"},
                                                      {"held.vtk", "(not a file)"}}));
}

// One run at a time writes a set: another, started while the first is writing its pieces, is
// refused before it touches a file, and the set is the first run's whole.
TEST(GridFiles, ASetAnotherRunIsWritingIsRefused) {
  ScratchFolder scratch;
  const std::string set = scratch / "set.pvtu";
  ASSERT_EQ(runGrid({"2", "2", "--quiet", "--parts", "4", "-o", set}).exitCode, 0);
  HeldOutput held(scratch.path() / "held.vtk");
  ChildProcess first(gridProgram,
                     {"60", "60", "--quiet", "--parts", "3", "-o", set, "-o", held.path().string()},
                     Input::Empty, Output::Pipe);
  ASSERT_TRUE(held.waitUntilWriting(std::chrono::seconds(60))) << "the program never wrote";
  const Contents whileWriting = folderContents(scratch.path());

  for (const std::string& spelling : {set, scratch / "./set.pvtu"}) {
    const Finished second = runGrid({"5", "5", "--parts", "5", "-o", spelling});
    EXPECT_EQ(second.exitCode, 1) << second.err;
    EXPECT_EQ(second.err, "rectmesh-grid: " + spelling + ": another run is writing this set\n");
    EXPECT_EQ(folderContents(scratch.path()), whileWriting);
  }

  held.drain();
  const Finished run = first.finish(std::chrono::seconds(60));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const Contents written = folderContents(scratch.path());
  ASSERT_EQ(written.size(), 6U);  // set_3.vtu of the old set stays, named by no .pvtu
  EXPECT_NE(written.at("set.pvtu").find("<Piece Source=\"set_2.vtu\"/>\n  </PUnstructuredGrid>"),
            std::string::npos)
      << written.at("set.pvtu");
  for (const char* piece : {"set_0.vtu", "set_1.vtu", "set_2.vtu"}) {
    EXPECT_NE(written.at(piece).find("NumberOfPoints=\"1281\""), std::string::npos) << piece;
  }
  // The lock ends with the run that held it.
  EXPECT_EQ(runGrid({"5", "5", "--quiet", "-o", set}).exitCode, 0);
}

// A file that appears under a new output's name while the run writes makes the last step fail:
// the summary, written only once every file is in place, names none of them, and the message
// says which are unchanged.
TEST(GridFiles, APutInPlaceThatFailsWritesNoSummaryAndNamesTheUnchangedOutputs) {
  ScratchFolder scratch;
  writeWhole(scratch / "kept.vtu", "old");
  HeldOutput held(scratch.path() / "held.vtk");
  ChildProcess child(gridProgram,
                     {"60", "60", "-o", scratch / "kept.vtu", "-o", scratch / "new.msh", "-o",
                      held.path().string()},
                     Input::Empty, Output::Pipe);
  ASSERT_TRUE(held.waitUntilWriting(std::chrono::seconds(60))) << "the program never wrote";
  writeWhole(scratch / "new.msh", "someone else's");
  held.drain();
  const Finished run = child.finish(std::chrono::seconds(60));
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(
      run.err.find("rectmesh-grid: " + scratch / "new.msh" + ": cannot put in place: File exists"),
      std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("unchanged: " + scratch / "kept.vtu" + ", " + scratch / "new.msh"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(
      folderContents(scratch.path()),
      (Contents{{"kept.vtu", "old"}, {"new.msh", "someone else's"}, {"held.vtk", "(not a file)"}}));
}

// An output that cannot be written is found before any work: a run that got as far as writing
// would write the other outputs, or say something else, and the folder would not be as it was.
const std::vector<std::string> hugeMesh{"300", "300"};

struct Refusal {
  const char* name;
  void (*prepare)(const std::filesystem::path& folder);  // made before the run, in DIR/
  std::vector<std::string> outputs;                      // "DIR/" names the scratch folder
  int exitCode;
  std::string reason;  // what the message says after the file it names
  std::optional<uid_t> user = std::nullopt;
  std::optional<std::string> named = std::nullopt;  // the output the message names; the last
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class RefusedOutput : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedOutput, IsToldBeforeAnyWorkAndTouchesNoFile) {
  const Refusal& refusal = GetParam();
  ScratchFolder scratch;
  writeWhole(scratch / "kept.vtu", "old");
  refusal.prepare(scratch.path());
  const auto inScratch = [&](std::string text) {
    for (auto at = text.find("DIR/"); at != std::string::npos; at = text.find("DIR/", at)) {
      text.replace(at, 4, scratch / "");
    }
    return text;
  };
  // VTU, which a .pvtu among the outputs takes too.
  std::vector<std::string> arguments = hugeMesh;
  arguments.insert(arguments.end(), {"--format", "vtu"});
  for (const std::string& output : refusal.outputs) {
    arguments.insert(arguments.end(), {"-o", inScratch(output)});
  }
  const auto before = folderContents(scratch.path());
  ChildSettings settings;
  settings.user = refusal.user;
  // Another user runs a copy it can reach, wherever the build is.
  std::optional<ProgramCopy> copy;
  if (refusal.user) {
    copy.emplace();
  }
  const Finished run =
      runGrid(arguments, settings, Output::Pipe, copy ? copy->path() : gridProgram);
  EXPECT_TRUE(run.exited) << "ended by signal " << run.signal;
  EXPECT_EQ(run.exitCode, refusal.exitCode) << run.err;
  const std::string named = refusal.named ? inScratch(*refusal.named) : arguments.back();
  EXPECT_EQ(run.err, "rectmesh-grid: " + std::string(refusal.exitCode == 2 ? "-o " : "") + named +
                         ": " + inScratch(refusal.reason) + "\n");
  EXPECT_EQ(folderContents(scratch.path()), before);
}

void nothing(const std::filesystem::path& /*folder*/) {}

INSTANTIATE_TEST_SUITE_P(
    Grid, RefusedOutput,
    ::testing::Values(
        Refusal{"SameNameTwice",
                nothing,
                {"DIR/kept.vtu", "DIR/./kept.vtu"},
                2,
                "the same file as -o DIR/kept.vtu"},
        Refusal{"SameNewNameTwice",
                [](const std::filesystem::path& folder) {
                  std::filesystem::create_directory(folder / "sub");
                },
                {"DIR/new.vtu", "DIR/sub/../new.vtu"},
                2,
                "the same file as -o DIR/new.vtu",
                std::nullopt},
        Refusal{"LinkAndItsFile",
                [](const std::filesystem::path& folder) {
                  std::filesystem::create_symlink("kept.vtu", folder / "link.vtu");
                },
                {"DIR/kept.vtu", "DIR/link.vtu"},
                2,
                "the same file as -o DIR/kept.vtu"},
        Refusal{"HardLinkAndItsFile",
                [](const std::filesystem::path& folder) {
                  std::filesystem::create_hard_link(folder / "kept.vtu", folder / "other.vtu");
                },
                {"DIR/kept.vtu", "DIR/other.vtu"},
                2,
                "the same file as -o DIR/kept.vtu"},
        Refusal{"DanglingLinkAndItsTarget",
                [](const std::filesystem::path& folder) {
                  std::filesystem::create_symlink("new.vtu", folder / "link.vtu");
                },
                {"DIR/link.vtu", "DIR/new.vtu"},
                2,
                "the same file as -o DIR/link.vtu"},
        // Standard output is one file by whatever name its descriptor is reached.
        Refusal{"StandardOutputAndDevStdout",
                nothing,
                {"-", "/dev/stdout"},
                2,
                "the same file as -o -"},
        Refusal{"StandardOutputAndDevFd",
                nothing,
                {"/dev/fd/1", "-"},
                2,
                "the same file as -o /dev/fd/1"},
        Refusal{"DevStdoutAndProcSelfFd",
                nothing,
                {"/dev/stdout", "/proc/self/fd/1"},
                2,
                "the same file as -o /dev/stdout"},
        // A piece is named as its .pvtu is given, whichever comes first.
        Refusal{"APieceAndItsFileSpelledOtherwise",
                [](const std::filesystem::path& folder) {
                  std::filesystem::create_directory(folder / "sub");
                },
                {"DIR/a_0.vtu", "DIR/sub/../a.pvtu"},
                2,
                "its piece DIR/sub/../a_0.vtu is the same file as -o DIR/a_0.vtu"},
        Refusal{"AFileAndAnEarlierSetsPiece",
                [](const std::filesystem::path& folder) {
                  std::filesystem::create_directory(folder / "sub");
                },
                {"DIR/sub/../a.pvtu", "DIR/a_0.vtu"},
                2,
                "its piece DIR/sub/../a_0.vtu is the same file as -o DIR/a_0.vtu",
                std::nullopt,
                "DIR/sub/../a.pvtu"},
        Refusal{"OneSetSpelledTwice",
                [](const std::filesystem::path& folder) {
                  std::filesystem::create_directory(folder / "sub");
                },
                {"DIR/a.pvtu", "DIR/sub/../a.pvtu"},
                2,
                "its piece DIR/sub/../a_0.vtu is the same file as the piece DIR/a_0.vtu of -o "
                "DIR/a.pvtu"},
        // A linked set's pieces are beside the file the link names.
        Refusal{"ALinkedSetsPieceAndThatFile",
                [](const std::filesystem::path& folder) {
                  std::filesystem::create_directory(folder / "other");
                  std::filesystem::create_symlink("./other/real.pvtu", folder / "link.pvtu");
                },
                {"DIR/other/real_0.vtu", "DIR/link.pvtu"},
                2,
                "its piece DIR/./other/real_0.vtu is the same file as -o DIR/other/real_0.vtu"},
        Refusal{"LinkLoop",
                [](const std::filesystem::path& folder) {
                  std::filesystem::create_symlink("b.vtu", folder / "a.vtu");
                  std::filesystem::create_symlink("a.vtu", folder / "b.vtu");
                },
                {"DIR/a.vtu"},
                1,
                "cannot write: Too many levels of symbolic links"},
        Refusal{"Folder", nothing, {"DIR/kept.vtu", "DIR/"}, 1, "cannot write: it is a folder"},
        Refusal{"Socket",
                [](const std::filesystem::path& folder) {
                  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                  ASSERT_GE(fd, 0);
                  sockaddr_un address{};
                  address.sun_family = AF_UNIX;
                  const std::string path = (folder / "socket.vtu").string();
                  ASSERT_LT(path.size(), sizeof(address.sun_path));
                  std::copy(path.begin(), path.end(), std::begin(address.sun_path));
                  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
                  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
                  ::close(fd);
                },
                {"DIR/kept.vtu", "DIR/socket.vtu"},
                1,
                "cannot write: it is a socket"},
        Refusal{"NoSuchFolder",
                nothing,
                {"DIR/missing/new.vtu"},
                1,
                "cannot create: No such file or directory"},
        Refusal{"DanglingLinkIntoNoFolder",
                [](const std::filesystem::path& folder) {
                  std::filesystem::create_symlink("missing/new.vtu", folder / "link.vtu");
                },
                {"DIR/link.vtu"},
                1,
                "cannot create: No such file or directory"},
        // As an unprivileged user: what '>' could not write is refused the same way.
        Refusal{"ReadOnlyFile",
                [](const std::filesystem::path& folder) {
                  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
                  ASSERT_EQ(::chmod((folder / "kept.vtu").c_str(), 0444), 0);
                },
                {"DIR/kept.vtu"},
                1,
                "cannot write: Permission denied",
                nobody},
        Refusal{"FileInAReadOnlyFolder",
                [](const std::filesystem::path& folder) {
                  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
                  ASSERT_EQ(::chmod((folder / "kept.vtu").c_str(), 0666), 0);
                },
                {"DIR/kept.vtu"},
                1,
                "cannot replace: Permission denied",
                nobody},
        Refusal{"NewFileInAReadOnlyFolder",
                [](const std::filesystem::path&
                       folder) { ASSERT_EQ(::chmod(folder.c_str(), 0755), 0); },
                {"DIR/new.vtu"},
                1,
                "cannot create: Permission denied",
                nobody}),
    [](const ::testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

// An XDMF file's HDF5 data is named as the XDMF file is given.
INSTANTIATE_TEST_SUITE_P(
    GridHdf5, RefusedOutput,
    ::testing::Values(Refusal{"AnXdmfFilesDataAndALinkToIt",
                              [](const std::filesystem::path& folder) {
                                std::filesystem::create_symlink("m.h5", folder / "data.vtu");
                              },
                              {"DIR/data.vtu", "DIR/m.xdmf"},
                              2,
                              "its data file DIR/m.h5 is the same file as -o DIR/data.vtu"}),
    [](const ::testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });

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

// A pipe no process reads yet, given as an output or met as a piece, holds the run until one
// does: the program says so rather than wait without a word, and goes on once it is read.
TEST(GridFiles, APipeWithoutAReaderIsWaitedForAndSaidSo) {
  struct Waited {
    const char* name;
    std::string pipe;  // in the scratch folder
    std::string arguments;
    std::string start;  // of what the pipe receives
  };
  for (const Waited& waited :
       {Waited{"an output", "pipe.vtk", "-o DIR/pipe.vtk", "# vtk DataFile"},
        Waited{"a piece", "set_1.vtu", "--parts 2 -o DIR/set.pvtu", "<?xml"}}) {
    SCOPED_TRACE(waited.name);
    ScratchFolder scratch;
    const std::string pipe = scratch / waited.pipe;
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::string arguments = waited.arguments;
    arguments.replace(arguments.find("DIR/"), 4, scratch / "");
    // Standard error joins standard output, which the test can read while the program runs.
    std::string command = gridProgram;
    command.append(" 2 3 --quiet ").append(arguments).append(" 2>&1");
    ChildProcess child("/bin/sh", {"-c", command}, Input::Empty, Output::Pipe);
    EXPECT_EQ(child.readLines(1, std::chrono::seconds(60)),
              "rectmesh-grid: " + pipe + ": waiting for a process to read the pipe\n");
    const std::string received = readWhole(pipe);
    EXPECT_EQ(received.rfind(waited.start, 0), 0U) << received.substr(0, 40);
    const Finished run = child.finish(std::chrono::seconds(60));
    EXPECT_EQ(run.exitCode, 0) << run.out;
  }
}

TEST(GridFiles, MeshOnStandardOutputMovesTheSummaryToStandardError) {
  ScratchFolder scratch;
  const Finished run = runGrid({"2", "3", "-o", scratch / "a.msh", "--format", "vtk", "-o", "-"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind("# vtk DataFile", 0), 0U) << run.out.substr(0, 40);
  EXPECT_EQ(run.err,
            "elements: 6\nnodes: 12\nx: 3 cells over 0 .. 3\ny: 2 cells over 0 .. 2\nrule: "
            "rows\nbandwidth: 5\nprofile: 41\nwrote: " +
                withSize(scratch / "a.msh") + "\nwrote: - (" + std::to_string(run.out.size()) +
                " bytes)\n");
}

// A name of the file standard output is open on is standard output: written through it, never
// truncated or replaced (so '>>' appends), with the summary on standard error.
TEST(GridFiles, AnotherNameOfStandardOutputIsWrittenThroughIt) {
  ScratchFolder scratch;
  const std::string log = scratch / "log.vtk";
  for (const std::string& name : {std::string("/dev/stdout"), std::string("/dev/fd/1"),
                                  std::string("/proc/self/fd/1"), log}) {
    SCOPED_TRACE(name);
    writeWhole(log, "kept\n");
    std::string command = gridProgram;
    command.append(" 2 3 --format vtk -o '").append(name).append("' >> '").append(log).append("'");
    const Finished appended = runGrid({"-c", command}, Output::Pipe, "/bin/sh");
    EXPECT_EQ(appended.exitCode, 0) << appended.err;
    EXPECT_EQ(readWhole(log).rfind("kept\n# vtk DataFile", 0), 0U) << readWhole(log).substr(0, 40);
    EXPECT_EQ(appended.err,
              "elements: 6\nnodes: 12\nx: 3 cells over 0 .. 3\ny: 2 cells over 0 .. 2\nrule: rows\n"
              "bandwidth: 5\nprofile: 41\nwrote: " +
                  name + " (" +
                  std::to_string(readWhole(log).size() - std::string("kept\n").size()) +
                  " bytes)\n");
    EXPECT_EQ(folderContents(scratch.path()).size(), 1U);
  }
  const Finished piped = runGrid({"2", "3", "--format", "vtk", "-o", "/dev/stdout"});
  EXPECT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(piped.out.rfind("# vtk DataFile", 0), 0U) << piped.out.substr(0, 40);
  EXPECT_EQ(piped.out.find("elements:"), std::string::npos) << "the summary is in the mesh";
  EXPECT_NE(
      piped.err.find("\nwrote: /dev/stdout (" + std::to_string(piped.out.size()) + " bytes)\n"),
      std::string::npos)
      << piped.err;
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

  // A set's pieces, written side by side, make one line: the whole set's progress.
  const Finished set =
      runGrid({"-qec", gridProgram + " 700 700 --parts 4 -o " + scratch / "big.pvtu", "/dev/null"},
              Output::Pipe, "/usr/bin/script");
  ASSERT_EQ(set.exitCode, 0) << set.err;
  EXPECT_NE(set.out.find("rectmesh-grid: writing " + scratch / "big.pvtu" + "  100%"),
            std::string::npos)
      << set.out.substr(0, 400);
  EXPECT_EQ(set.out.find("rectmesh-grid: writing " + scratch / "big_"), std::string::npos)
      << set.out.substr(0, 400);
}

}  // namespace
}  // namespace rectmesh::test

namespace rectmesh::test {
namespace {

struct ThreadedFile {
  const char* name;
  const char* file;
  bool binary;
  const char* format = nullptr;    // --format, for MSH 2.2
  const char* compared = nullptr;  // the file compared, when not file (XDMF's heavy data)
};

void PrintTo(const ThreadedFile& file, std::ostream* out) { *out << file.name; }

class ThreadedRun : public ::testing::TestWithParam<ThreadedFile> {};

// A mesh of many blocks, graded so that no two lines repeat: the file is the same byte for byte
// whether one thread formats it or several.
TEST_P(ThreadedRun, WritesTheSameBytesAsOneThread) {
  ScratchFolder scratch;
  std::map<std::string, std::string> written;
  for (const char* threads : {"1", "3", "4"}) {
    std::vector<std::string> arguments{"300",
                                       "400",
                                       "--grade",
                                       "1.001,0.999",
                                       "--quiet",
                                       "--rule",
                                       "columns",
                                       "--threads",
                                       threads,
                                       "-o",
                                       scratch / GetParam().file};
    if (GetParam().binary) {
      arguments.emplace_back("--binary");
    }
    if (GetParam().format != nullptr) {
      arguments.insert(arguments.end(), {"--format", GetParam().format});
    }
    const Finished run = runGrid(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const char* compared = GetParam().compared != nullptr ? GetParam().compared : GetParam().file;
    written[threads] = readWhole(scratch / compared);
  }
  EXPECT_GT(written["1"].size(), std::size_t{1} << 20) << "smaller than a block or two";
  EXPECT_TRUE(written["3"] == written["1"]) << "3 threads differ from 1";
  EXPECT_TRUE(written["4"] == written["1"]) << "4 threads differ from 1";
}

INSTANTIATE_TEST_SUITE_P(
    Grid, ThreadedRun,
    ::testing::Values(ThreadedFile{"Vtu", "m.vtu", false}, ThreadedFile{"VtuBinary", "m.vtu", true},
                      ThreadedFile{"Vtk", "m.vtk", false}, ThreadedFile{"VtkBinary", "m.vtk", true},
                      ThreadedFile{"Msh", "m.msh", false}, ThreadedFile{"MshBinary", "m.msh", true},
                      ThreadedFile{"Inp", "m.inp", false}, ThreadedFile{"Svg", "m.svg", false},
                      ThreadedFile{"Vtkhdf", "m.vtkhdf", false},
                      ThreadedFile{"XdmfData", "m.xdmf", false, nullptr, "m.h5"}),
    [](const ::testing::TestParamInfo<ThreadedFile>& param) {
      return std::string(param.param.name);
    });

}  // namespace
}  // namespace rectmesh::test
