#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "child_process.hpp"

namespace rectmesh::test {

/// The built rectmesh-grid.
inline const std::string gridProgram = RECTMESH_GRID_PROGRAM;

/// Runs program (rectmesh-grid unless told) with arguments, standard input empty, and returns
/// how it ended.
Finished runGrid(const std::vector<std::string>& arguments, Output output = Output::Pipe,
                 const std::string& program = gridProgram);

/// Runs program (rectmesh-grid unless told) with arguments as settings say, standard input
/// empty, and returns how it ended.
Finished runGrid(const std::vector<std::string>& arguments, const ChildSettings& settings,
                 Output output = Output::Pipe, const std::string& program = gridProgram);

/// A named pipe for a program to write one of its outputs to, which holds the program at that
/// output until the test reads it: the outputs before it are then written, and their temporaries
/// are there.
class HeldOutput {
 public:
  explicit HeldOutput(std::filesystem::path where);
  ~HeldOutput();
  HeldOutput(const HeldOutput&) = delete;
  HeldOutput& operator=(const HeldOutput&) = delete;
  HeldOutput(HeldOutput&&) = delete;
  HeldOutput& operator=(HeldOutput&&) = delete;

  /// Waits until the program has opened the pipe and written to it; false if timeout passes
  /// first. The program then waits in a write once it has filled the pipe.
  [[nodiscard]] bool waitUntilWriting(std::chrono::milliseconds timeout);

  /// Reads the pipe to its end, letting the program go on.
  void drain();

  [[nodiscard]] const std::filesystem::path& path() const noexcept { return fifo; }

 private:
  std::filesystem::path fifo;
  int fd = -1;
};

/// A fresh folder under the system's temporary folder, removed with everything in it.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ScratchFolder(ScratchFolder&&) = delete;
  ScratchFolder& operator=(ScratchFolder&&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const noexcept { return folder; }
  /// path() / name, as a string for a command line.
  [[nodiscard]] std::string operator/(const std::string& name) const;

 private:
  std::filesystem::path folder;
};

/// rectmesh-grid copied into a scratch folder of its own that every user may enter, for runs as
/// another user: the build may sit under a folder that user cannot enter (a clone in a private
/// temporary folder), where that user could not start the built program.
class ProgramCopy {
 public:
  ProgramCopy();

  /// The copy, to run.
  [[nodiscard]] std::string path() const;

 private:
  ScratchFolder folder;
};

/// A tmpfs of size bytes mounted on a new folder, unmounted on destruction. Throws
/// std::runtime_error saying what is needed when mounting is not permitted.
class MountedTmpfs {
 public:
  MountedTmpfs(std::filesystem::path where, std::size_t size);
  ~MountedTmpfs();
  MountedTmpfs(const MountedTmpfs&) = delete;
  MountedTmpfs& operator=(const MountedTmpfs&) = delete;
  MountedTmpfs(MountedTmpfs&&) = delete;
  MountedTmpfs& operator=(MountedTmpfs&&) = delete;

  /// Makes the filesystem read-only from here on.
  void makeReadOnly();

  [[nodiscard]] const std::filesystem::path& path() const noexcept { return mountPoint; }

 private:
  std::filesystem::path mountPoint;
};

/// Every file name in folder (not recursive) with its content.
std::map<std::string, std::string> folderContents(const std::filesystem::path& folder);

/// The whole content of a file.
std::string readWhole(const std::filesystem::path& file);

/// path as a summary's wrote: line names a file written there: "path (N bytes)", N its size now.
std::string withSize(const std::string& path);

/// The bytes a .pvtu at path and its pieces pieces beside it (NAME_K.vtu) hold now.
std::uint64_t setSize(const std::string& path, int pieces);

/// Writes content to file, replacing it.
void writeWhole(const std::filesystem::path& file, const std::string& content);

}  // namespace rectmesh::test
