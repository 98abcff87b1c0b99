#include "grid_harness.hpp"

#include <sys/mount.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace rectmesh::test {

using namespace std::chrono_literals;

Finished runGrid(const std::vector<std::string>& arguments, Output output,
                 const std::string& program) {
  ChildProcess child(program, arguments, Input::Empty, output);
  return child.finish(120s);
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "rectmesh-grid-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  folder = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

std::string ScratchFolder::operator/(const std::string& name) const {
  return (folder / name).string();
}

MountedTmpfs::MountedTmpfs(std::filesystem::path where, std::size_t size)
    : mountPoint(std::move(where)) {
  std::filesystem::create_directory(mountPoint);
  const std::string options = "size=" + std::to_string(size);
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    throw std::runtime_error("cannot mount a tmpfs on " + mountPoint.string() + " (" +
                             std::strerror(errno) +  // NOLINT(concurrency-mt-unsafe)
                             "): these tests need root or CAP_SYS_ADMIN; run them as root");
  }
}

MountedTmpfs::~MountedTmpfs() { ::umount2(mountPoint.c_str(), MNT_DETACH); }

void MountedTmpfs::makeReadOnly() {
  if (::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    throw std::system_error(errno, std::generic_category(), "remount read-only");
  }
}

std::map<std::string, std::string> folderContents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    contents[entry.path().filename().string()] =
        entry.is_regular_file() ? readWhole(entry.path()) : std::string("(not a file)");
  }
  return contents;
}

std::string readWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeWhole(const std::filesystem::path& file, const std::string& content) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out.flush()) {
    throw std::runtime_error("cannot write " + file.string());
  }
}

}  // namespace rectmesh::test
