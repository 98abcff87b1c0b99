#pragma once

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

/// Writes content to file, replacing it.
void writeWhole(const std::filesystem::path& file, const std::string& content);

}  // namespace rectmesh::test
