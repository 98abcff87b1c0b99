// The library's files complete or untouched: a set of temporaries put in place together or not
// at all, and one mesh file written through it.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <rectmesh/io/block_sink.hpp>
#include <rectmesh/io/file_set.hpp>
#include <rectmesh/io/formats/hdf5_blocks.hpp>
#include <rectmesh/io/formats/vtkhdf_writer.hpp>
#include <rectmesh/io/mesh_source.hpp>
#include <rectmesh/io/write_file.hpp>
#include <rectmesh/io/write_mesh.hpp>
#include <rectmesh/mesh/axis_lines.hpp>
#include <rectmesh/mesh/structured_mesh.hpp>

#include "file_size_limit.hpp"
#include "scratch_folder.hpp"

namespace rectmesh::test {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

// Writes all of text to fd.
void writeAll(int fd, const std::string& text) {
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

// The permissions a new file gets, from the umask (read by setting it, and set back).
fs::perms newFilePerms() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<fs::perms>(0666U & ~mask);
}

// What calling run throws as FileError; fails the test when it throws nothing or another.
template <typename Run>
io::FileError fileErrorOf(Run run) {
  try {
    run();
  } catch (const io::FileError& error) {
    return error;
  } catch (const std::exception& error) {
    ADD_FAILURE() << "not a FileError: " << error.what();
    return {"", ""};
  }
  ADD_FAILURE() << "nothing thrown";
  return {"", ""};
}

// Files begun and written side by side, each given with its old content, or none for a new one.
struct SetCase {
  const char* name;
  std::vector<const char*> old;  // nullptr: no file there yet
};

const SetCase setCases[] = {
    {"one new file", {nullptr}},
    {"one file replaced", {"old 0"}},
    {"a new file and a replaced one", {nullptr, "old 1"}},
    {"three replaced", {"old 0", "old 1", "old 2"}},
};

TEST(AtomicFileSet, CommitPutsEveryFileInPlaceOnlyOnceAllAreWritten) {
  for (const SetCase& c : setCases) {
    SCOPED_TRACE(c.name);
    const ScratchFolder scratch;
    std::vector<std::string> paths;
    std::vector<std::string> targets;
    for (std::size_t k = 0; k < c.old.size(); ++k) {
      const std::string name = "file" + std::to_string(k) + ".vtu";
      paths.push_back(scratch / name);
      targets.push_back(name);
      if (c.old[k] != nullptr) {
        put(paths.back(), c.old[k]);
        // A replaced file becomes a new one, whatever the old one's permissions.
        fs::permissions(paths.back(), fs::perms::owner_read);
      }
    }
    std::sort(targets.begin(), targets.end());
    const std::vector<std::string> before = scratch.names();
    {
      io::AtomicFileSet files;
      for (const std::string& path : paths) {
        const int fd = files.beginDescriptor(path);
        EXPECT_TRUE(files.isTemporary(path));
        writeAll(fd, "new " + path);
      }
      for (const std::string& path : paths) {
        files.end(path, false);
        // Ended, but not yet in place: every old file as it was.
        for (std::size_t k = 0; k < paths.size(); ++k) {
          EXPECT_EQ(fs::exists(paths[k]), c.old[k] != nullptr);
          if (c.old[k] != nullptr) {
            EXPECT_EQ(contentOf(paths[k]), c.old[k]);
          }
        }
      }
      EXPECT_EQ(scratch.names().size(), before.size() + paths.size()) << "a temporary for each";
      files.commit();
    }
    for (const std::string& path : paths) {
      EXPECT_EQ(contentOf(path), "new " + path);
      EXPECT_EQ(fs::status(path).permissions(), newFilePerms()) << path;
    }
    EXPECT_EQ(scratch.names(), targets) << "a temporary or an old file left";
  }
}

TEST(AtomicFileSet, DestroyedUncommittedLeavesEveryFileAsItWasAndNoTemporary) {
  const ScratchFolder scratch;
  const std::string old = scratch / "old.vtu";
  const std::string created = scratch / "new.vtu";
  put(old, "old content");
  {
    io::AtomicFileSet files;
    writeAll(files.beginDescriptor(old), "new content");
    files.end(old, false);
    // Left open, as when its writer failed.
    writeAll(files.beginDescriptor(created), "half");
  }
  EXPECT_EQ(contentOf(old), "old content");
  EXPECT_EQ(scratch.names(), std::vector<std::string>{"old.vtu"});
}

// A folder put at the second target after the files were written: its rename is refused, and the
// first file, already in place, goes back as it was, an old file or none.
TEST(AtomicFileSet, AFailingRenamePutsTheFilesBeforeItBack) {
  for (const bool firstExists : {true, false}) {
    SCOPED_TRACE(firstExists ? "first replaced" : "first new");
    const ScratchFolder scratch;
    const std::string first = scratch / "a.vtu";
    const std::string second = scratch / "b.vtu";
    const std::string third = scratch / "c.vtu";
    if (firstExists) {
      put(first, "old a");
    }
    put(third, "old c");
    std::vector<std::string> before = scratch.names();
    io::AtomicFileSet files;
    for (const std::string& path : {first, second, third}) {
      writeAll(files.beginDescriptor(path), "new");
      files.end(path, false);
    }
    fs::create_directory(second);
    put(second + "/inside", "kept");
    before.insert(before.begin() + (firstExists ? 1 : 0), "b.vtu");

    const io::FileError error = fileErrorOf([&] { files.commit(); });
    EXPECT_STREQ(error.what(), (second + ": cannot put in place: Is a directory").c_str());
    EXPECT_EQ(error.path(), second);
    EXPECT_EQ(error.code(), std::errc::is_a_directory);
    EXPECT_EQ(scratch.names(), before) << "a file not put back, or a temporary left";
    if (firstExists) {
      EXPECT_EQ(contentOf(first), "old a");
    }
    EXPECT_EQ(contentOf(third), "old c");
    EXPECT_EQ(contentOf(second + "/inside"), "kept");
    // Its files gone, the set cannot be committed again.
    EXPECT_THROW(files.commit(), std::logic_error);
  }
}

TEST(AtomicFileSet, RefusesWhatCannotBeAFile) {
  const ScratchFolder scratch;
  fs::create_directory(scratch.path() / "folder");
  struct Refused {
    std::string path;
    std::string message;
  };
  const Refused cases[] = {
      {scratch / "folder", scratch / "folder" + ": cannot create: Is a directory"},
      {scratch / "missing/file.vtu",
       scratch / "missing/file.vtu" + ": cannot create: No such file or directory"},
  };
  for (const Refused& c : cases) {
    io::AtomicFileSet files;
    const io::FileError error =
        fileErrorOf([&] { static_cast<void>(files.beginDescriptor(c.path)); });
    EXPECT_EQ(error.what(), c.message);
    EXPECT_EQ(error.path(), c.path);
    files.commit();  // a set of no file
  }
  EXPECT_EQ(scratch.names(), std::vector<std::string>{"folder"});
}

TEST(AtomicFileSet, RefusesASetNotWhollyEnded) {
  const ScratchFolder scratch;
  io::AtomicFileSet files;
  writeAll(files.beginDescriptor(scratch / "a.vtu"), "a");
  files.end(scratch / "a.vtu", false);
  writeAll(files.beginDescriptor(scratch / "b.vtu"), "b");
  EXPECT_THROW(files.commit(), std::logic_error);
  EXPECT_THROW(static_cast<void>(files.beginDescriptor(scratch / "a.vtu")), std::logic_error);
  EXPECT_THROW(static_cast<void>(files.isTemporary(scratch / "c.vtu")), std::logic_error);
  EXPECT_FALSE(fs::exists(scratch / "a.vtu"));
  EXPECT_FALSE(fs::exists(scratch / "b.vtu"));
}

// A name as long as a name can be leaves no room for the temporary's additions: its start must do.
TEST(AtomicFileSet, TakesATargetOfTheLongestName) {
  const ScratchFolder scratch;
  const std::string name = std::string(NAME_MAX - 4, 'n') + ".vtu";
  const std::string path = scratch / name;
  {
    io::AtomicFileSet files;
    writeAll(files.beginDescriptor(path), "long");
    files.end(path, false);
    files.commit();
  }
  EXPECT_EQ(contentOf(path), "long");
  EXPECT_EQ(scratch.names(), std::vector<std::string>{name});
}

// A device has nothing to replace: it is written in place, and its failure told.
TEST(AtomicFileSet, WritesADeviceInPlace) {
  io::AtomicFileSet files;
  const int fd = files.beginDescriptor("/dev/null");
  EXPECT_FALSE(files.isTemporary("/dev/null"));
  writeAll(fd, "nothing");
  files.end("/dev/null", false);
  files.commit();
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

const StructuredGrid& sampleGrid() {
  static const StructuredGrid grid(AxisOrder::Columns, AxisLines::uniform(30, 0.0, 3.0),
                                   AxisLines::uniform(20, -1.0, 1.0));
  return grid;
}

struct FormatCase {
  io::Format format;
  bool binary;
};

const FormatCase formatCases[] = {
    {io::Format::Vtu, false},  {io::Format::Vtu, true},  {io::Format::Vtk, false},
    {io::Format::Vtk, true},   {io::Format::Msh, false}, {io::Format::Msh, true},
    {io::Format::Msh2, false}, {io::Format::Inp, false}, {io::Format::Svg, false},
};

TEST(WriteFile, WritesTheStreamWritersBytesInPlaceOfTheOldFile) {
  const ScratchFolder scratch;
  const io::StructuredSource<2> source(sampleGrid());
  for (const FormatCase& c : formatCases) {
    SCOPED_TRACE(std::string(io::formatName(c.format)) + (c.binary ? " binary" : ""));
    const std::string path = scratch / "mesh";
    put(path, "an old file");
    io::WriteOptions options;
    options.binary = c.binary;
    options.threads = 3;
    std::ostringstream stream;
    io::StreamSink sink(stream, io::formatName(c.format));
    io::writeMesh(sink, c.format, source, options);
    io::writeFile(path, c.format, source, options);
    EXPECT_EQ(contentOf(path), stream.str());
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"mesh"});
  }
}

// The file size limit stops the write halfway: the old file stays, the temporary goes.
TEST(WriteFile, AFailedWriteKeepsTheOldFile) {
  const ScratchFolder scratch;
  const std::string path = scratch / "mesh.vtu";
  put(path, "an old file");
  const io::StructuredSource<2> source(sampleGrid());
  // Only the write under the limit: what the test prints may go to a file.
  const io::FileError error = fileErrorOf([&] {
    const FileSizeLimit limit(4096);
    io::writeFile(path, io::Format::Vtu, source);
  });
  EXPECT_EQ(error.what(), path + ": cannot write: File too large");
  EXPECT_EQ(error.code(), std::errc::file_too_large);
  EXPECT_EQ(contentOf(path), "an old file");
  EXPECT_EQ(scratch.names(), std::vector<std::string>{"mesh.vtu"});
}

// HDF5's files, written by their temporaries' names, fail as any other: both files of an XDMF set
// stay as they were, and no temporary.
TEST(WriteFile, AFailedHdf5WriteKeepsTheOldFiles) {
  const ScratchFolder scratch;
  put(scratch / "mesh.vtkhdf", "an old file");
  put(scratch / "mesh.xdmf", "an old XDMF file");
  put(scratch / "mesh.h5", "its old data");
  const io::StructuredSource<2> source(sampleGrid());
  for (const io::Format format : {io::Format::Vtkhdf, io::Format::Xdmf}) {
    const std::string path = scratch / ("mesh." + std::string(io::formatExtension(format)));
    const io::FileError error = fileErrorOf([&] {
      const FileSizeLimit limit(4096);
      io::writeFile(path, format, source);
    });
    EXPECT_EQ(error.what(), path + ": cannot write: File too large");
    EXPECT_EQ(error.code(), std::errc::file_too_large);
  }
  EXPECT_EQ(contentOf(scratch / "mesh.vtkhdf"), "an old file");
  EXPECT_EQ(contentOf(scratch / "mesh.xdmf"), "an old XDMF file");
  EXPECT_EQ(contentOf(scratch / "mesh.h5"), "its old data");
  EXPECT_EQ(scratch.names(), (std::vector<std::string>{"mesh.h5", "mesh.vtkhdf", "mesh.xdmf"}));
  // Written whole, both files of the set are in place.
  io::writeFile(scratch / "mesh.xdmf", io::Format::Xdmf, source);
  EXPECT_EQ(contentOf(scratch / "mesh.h5").substr(0, 8), "\x89HDF\r\n\x1a\n");
  EXPECT_NE(contentOf(scratch / "mesh.xdmf").find(">mesh.h5:/Mesh/mesh/topology<"),
            std::string::npos);
  EXPECT_EQ(scratch.names(), (std::vector<std::string>{"mesh.h5", "mesh.vtkhdf", "mesh.xdmf"}));
}

// An HDF5 file's arrays written in parts, each through a sink of its own as the ranks of an MPI run
// write theirs, make the file written whole, byte for byte: parts of a dataset's rows, of
// several datasets and none (more parts than blocks).
TEST(WriteFile, Hdf5ArraysInPartsAreTheWholeFile) {
  const ScratchFolder scratch;
  const StructuredBox box(AxisOrder::Zxy, AxisLines::uniform(50, 0.0, 1.0),
                          AxisLines::graded(40, 0.0, 2.0, 1.05), AxisLines::uniform(30, 0.0, 3.0));
  const io::StructuredSource<3> source(box);
  for (const io::Format format : {io::Format::Vtkhdf, io::Format::Xdmf}) {
    const std::string extension(io::formatExtension(format));
    const std::string whole = scratch / ("whole." + extension);
    io::writeFile(whole, format, source);
    const std::string data = io::detail::hdf5DataPath(format, whole);
    ASSERT_GT(contentOf(data).size(), std::size_t{4} << 20U);
    for (const std::uint64_t parts : {2U, 5U, 200U}) {
      const std::string path = scratch / ("parts." + extension);
      io::AtomicFileSet files;
      const io::detail::Hdf5Begun begun = io::detail::beginHdf5File(format, files, path, source);
      for (std::uint64_t part = 0; part < parts; ++part) {
        io::hdf5::DescriptorPlacedSink sink(begun.fd, "test");
        io::detail::writeHdf5Arrays(format, source, begun.places, sink,
                                    {.binary = false, .progress = {}, .threads = 2}, {part, parts});
      }
      io::detail::endHdf5Files(format, files, path, source);
      files.commit();
      EXPECT_TRUE(contentOf(io::detail::hdf5DataPath(format, path)) == contentOf(data))
          << extension << " in " << parts << " parts";
    }
  }
}

// A device cannot be seeked: refused, naming it, before HDF5 opens it.
TEST(WriteFile, RefusesAnHdf5FileOnADevice) {
  const io::StructuredSource<2> source(sampleGrid());
  const io::FileError error =
      fileErrorOf([&] { io::writeFile("/dev/full", io::Format::Vtkhdf, source); });
  EXPECT_EQ(std::string(error.what()),
            "/dev/full: cannot write: vtkhdf: /dev/full: an HDF5 file needs a file it can seek, "
            "which this output is not");
}

// The writer's own exception stays reachable beneath the file's.
TEST(WriteFile, NamesTheFileOfAFailingDeviceWithTheSinksError) {
  const io::StructuredSource<2> source(sampleGrid());
  try {
    io::writeFile("/dev/full", io::Format::Msh, source);
    ADD_FAILURE() << "nothing thrown";
  } catch (const io::FileError& error) {
    EXPECT_STREQ(error.what(), "/dev/full: cannot write: No space left on device");
    EXPECT_EQ(error.code(), std::errc::no_space_on_device);
    try {
      std::rethrow_if_nested(error);
      ADD_FAILURE() << "no nested exception";
    } catch (const std::system_error& cause) {
      EXPECT_EQ(cause.code(), std::errc::no_space_on_device);
      EXPECT_NE(std::string(cause.what()).find("msh file"), std::string::npos) << cause.what();
    }
  }
}

}  // namespace
}  // namespace rectmesh::test
