/*
 * Starts the program under test as a child process and sets up what its tests need on disk: a pipe
 * that holds back output, scratch folders, a copy of the program and small tmpfs mounts. The
 * fixture classes acquire their resource in the constructor, throw if that fails, and release it
 * in the destructor, so scope decides the order of cleanup. The free functions at the end read,
 * measure and write the files that tests compare.
 */
#include "grid_harness.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace rectmesh::test {

using namespace std::chrono_literals;

Finished runGrid(const std::vector<std::string>& arguments, Output output,
                 const std::string& program) {
  ChildProcess child(program, arguments, Input::Empty, output);
  return child.finish(120s);
}

Finished runGrid(const std::vector<std::string>& arguments, const ChildSettings& settings,
                 Output output, const std::string& program) {
  ChildProcess child(program, arguments, Input::Empty, output, settings);
  return child.finish(120s);
}

// Holding the read end open lets a writer open the pipe at once, but it blocks when the pipe is
// full, until drain() empties it. The path must not exist yet, or mkfifo fails.
HeldOutput::HeldOutput(std::filesystem::path where) : fifo(std::move(where)) {
  if (::mkfifo(fifo.c_str(), 0666) != 0) {
    throw std::system_error(errno, std::generic_category(), "mkfifo " + fifo.string());
  }
  // Without blocking, so that a program that never comes to the pipe cannot hold the test.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    throw std::system_error(errno, std::generic_category(), "open " + fifo.string());
  }
}

HeldOutput::~HeldOutput() { ::close(fd); }

bool HeldOutput::waitUntilWriting(std::chrono::milliseconds timeout) {
  // Before a writer has opened it, the pipe shows neither data nor a hang-up.
  pollfd watched{fd, POLLIN, 0};
  // A writer that closes without sending anything raises only POLLHUP, which also makes poll
  // return 1, so the POLLIN test is needed to report real data.
  return ::poll(&watched, 1, static_cast<int>(timeout.count())) == 1 &&
         (watched.revents & POLLIN) != 0;
}

// Not const: it lets the program go on, though no member changes.
// NOLINTNEXTLINE(readability-make-member-function-const)
void HeldOutput::drain() {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
  ::fcntl(fd, F_SETFL, 0);
  std::array<char, 65536> chunk{};
  // With O_NONBLOCK cleared, an empty pipe makes read wait instead of failing with EAGAIN, so the
  // loop ends only when the last writer has closed or on an error.
  while (::read(fd, chunk.data(), chunk.size()) > 0) {
  }
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "rectmesh-grid-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so the pattern must be writable and holds the
  // real name only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  folder = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::filesystem::remove_all(folder, ignored);
}

std::string ScratchFolder::operator/(const std::string& name) const {
  return (folder / name).string();
}

ProgramCopy::ProgramCopy() {
  using std::filesystem::perms;
  // Read and entered or run by anyone; mkdtemp makes the folder for its owner alone.
  constexpr perms everyone = perms::owner_all | perms::group_read | perms::group_exec |
                             perms::others_read | perms::others_exec;
  // Without execute permission on the folder, another user could not reach the copy, whatever the
  // file's own mode (both become 0755).
  std::filesystem::permissions(folder.path(), everyone);
  std::filesystem::copy_file(gridProgram, path());
  std::filesystem::permissions(path(), everyone);
}

std::string ProgramCopy::path() const { return folder / "rectmesh-grid"; }

MountedTmpfs::MountedTmpfs(std::filesystem::path where, std::size_t size)
    : mountPoint(std::move(where)) {
  std::filesystem::create_directory(mountPoint);
  // The size is in bytes, so 1048576 gives "size=1048576"; tmpfs takes 0 as no limit.
  const std::string options = "size=" + std::to_string(size);
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    throw std::runtime_error("cannot mount a tmpfs on " + mountPoint.string() + " (" +
                             std::strerror(errno) +  // NOLINT(concurrency-mt-unsafe)
                             "): these tests need root or CAP_SYS_ADMIN; run them as root");
  }
}

// MNT_DETACH unmounts even while files there are still in use. The directory itself stays.
MountedTmpfs::~MountedTmpfs() { ::umount2(mountPoint.c_str(), MNT_DETACH); }

void MountedTmpfs::makeReadOnly() {
  if (::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    throw std::system_error(errno, std::generic_category(), "remount read-only");
  }
}

std::map<std::string, std::string> folderContents(const std::filesystem::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // A link that leads nowhere, or round in a loop, is no file either.
    std::error_code broken;
    // Links are followed, so a link to a regular file yields its target's content. Subfolders are
    // not entered, and pipes are not opened, which could block.
    contents[entry.path().filename().string()] =
        entry.is_regular_file(broken) ? readWhole(entry.path()) : std::string("(not a file)");
  }
  return contents;
}

std::string readWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  // An empty file and one that cannot be opened both give an empty string.
  content << in.rdbuf();
  return content.str();
}

std::string withSize(const std::string& path) {
  return path + " (" + std::to_string(std::filesystem::file_size(path)) + " bytes)";
}

std::uint64_t setSize(const std::string& path, int pieces) {
  std::uint64_t bytes = std::filesystem::file_size(path);
  // The path must end in ".pvtu": "out/grid.pvtu" gives "out/grid", and two pieces add the sizes
  // of "out/grid_0.vtu" and "out/grid_1.vtu". A missing piece makes file_size throw.
  const std::string stem = path.substr(0, path.size() - std::string_view(".pvtu").size());
  for (int piece = 0; piece < pieces; ++piece) {
    bytes += std::filesystem::file_size(stem + "_" + std::to_string(piece) + ".vtu");
  }
  return bytes;
}

void writeWhole(const std::filesystem::path& file, const std::string& content) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
  // Flushing before the check brings out errors such as a full disk; a failed open is caught here
  // too.
  if (!out.flush()) {
    throw std::runtime_error("cannot write " + file.string());
  }
}

}  // namespace rectmesh::test
