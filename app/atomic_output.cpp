#include "atomic_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "temporary_cleanup.hpp"

namespace rectmesh::grid {

namespace {

std::string reason(int error) { return std::strerror(error); }  // NOLINT(concurrency-mt-unsafe)

// The permissions a file created the ordinary way would get.
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666U & ~mask);
}

// A name in target's own folder, so that the rename stays within one filesystem.
std::string temporaryPattern(const std::string& target) {
  const std::filesystem::path path(target);
  const std::filesystem::path folder = path.parent_path();
  std::string name = ".";
  name.append(path.filename().string()).append(".XXXXXX");
  return (folder.empty() ? std::filesystem::path(name) : folder / name).string();
}

// The file a link names, so that replacing it keeps the link; path itself when it is no link.
std::string resolved(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
    return path;
  }
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(path, error);
  if (error) {
    throw OutputError(path, "cannot follow the link: " + error.message());
  }
  return target.string();
}

}  // namespace

AtomicOutputs::~AtomicOutputs() {
  for (Output& output : outputs) {
    if (output.ownsFd && output.fd >= 0) {
      ::close(output.fd);
    }
    if (!committed && !output.temporary.empty()) {
      ::unlink(output.temporary.c_str());
      untrackTemporary(output.temporary);
    }
  }
}

std::ostream& AtomicOutputs::begin(const std::string& path) {
  Output output;
  output.target = path == "-" ? "standard output" : path;
  struct stat status {};
  if (path == "-") {
    output.fd = STDOUT_FILENO;
  } else if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    if (S_ISDIR(status.st_mode)) {
      throw OutputError(path, "cannot write: it is a folder");
    }
    output.fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (output.fd < 0) {
      throw OutputError(path, "cannot open: " + reason(errno));
    }
    output.ownsFd = true;
  } else {
    const bool replacing = ::stat(path.c_str(), &status) == 0;
    output.replacing = replacing;
    output.destination = replacing ? resolved(path) : path;
    std::string temporary = temporaryPattern(output.destination);
    output.fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (output.fd < 0) {
      throw OutputError(path, "cannot create: " + reason(errno));
    }
    output.ownsFd = true;
    output.temporary = temporary;
    trackTemporary(temporary);
    const mode_t mode = replacing ? static_cast<mode_t>(status.st_mode & 07777U) : newFileMode();
    if (::fchmod(output.fd, mode) != 0) {
      const int error = errno;
      ::close(output.fd);
      ::unlink(temporary.c_str());
      untrackTemporary(temporary);
      throw OutputError(path, "cannot create: " + reason(error));
    }
  }
  output.buffer = std::make_unique<DescriptorStreamBuffer>(output.fd);
  output.stream = std::make_unique<std::ostream>(output.buffer.get());
  outputs.push_back(std::move(output));
  return *outputs.back().stream;
}

void AtomicOutputs::end() {
  Output& output = outputs.back();
  output.stream->flush();
  if (output.buffer->error() != 0) {
    throw OutputError(output.target, "cannot write: " + reason(output.buffer->error()));
  }
  if (!output.temporary.empty() && ::fsync(output.fd) != 0) {
    throw OutputError(output.target, "cannot write: " + reason(errno));
  }
  if (output.ownsFd) {
    const int fd = output.fd;
    output.fd = -1;
    // Some filesystems report a failed write only when the file is closed.
    if (::close(fd) != 0 && !output.temporary.empty()) {
      throw OutputError(output.target, "cannot write: " + reason(errno));
    }
  }
}

int AtomicOutputs::currentError() const noexcept {
  return outputs.empty() ? 0 : outputs.back().buffer->error();
}

void AtomicOutputs::commit() {
  std::vector<Output*> placed;
  for (Output& output : outputs) {
    if (output.temporary.empty()) {
      continue;
    }
    const int error = place(output);
    if (error != 0) {
      std::for_each(placed.rbegin(), placed.rend(), [](Output* undone) { unplace(*undone); });
      throw OutputError(output.target, "cannot replace: " + reason(error));
    }
    placed.push_back(&output);
  }
  committed = true;
  // Every temporary name now holds a replaced file's old content, or nothing.
  for (Output* output : placed) {
    if (output->placement == Placement::Swapped) {
      ::unlink(output->temporary.c_str());
    }
    untrackTemporary(output->temporary);
    output->temporary.clear();
  }
}

// The old file stays under the temporary's name until the whole set is in place, so that a later
// failure can put it back. A file that appeared since begin is not overwritten.
int AtomicOutputs::place(Output& output) {
  const char* const temporary = output.temporary.c_str();
  const char* const destination = output.destination.c_str();
  const unsigned flags = output.replacing ? RENAME_EXCHANGE : RENAME_NOREPLACE;
  if (::renameat2(AT_FDCWD, temporary, AT_FDCWD, destination, flags) == 0) {
    output.placement = output.replacing ? Placement::Swapped : Placement::New;
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    return errno;
  }
  // A filesystem without these renames gets a plain one, which cannot be undone.
  if (::rename(temporary, destination) != 0) {
    return errno;
  }
  output.placement = output.replacing ? Placement::Replaced : Placement::New;
  return 0;
}

void AtomicOutputs::unplace(Output& output) {
  const char* const temporary = output.temporary.c_str();
  const char* const destination = output.destination.c_str();
  // Undoing a rename that just worked in the same folder fails only if someone else meddles;
  // there is nothing better to do then than to report the first failure.
  if (output.placement == Placement::Swapped) {
    static_cast<void>(::renameat2(AT_FDCWD, temporary, AT_FDCWD, destination, RENAME_EXCHANGE));
  } else if (output.placement == Placement::New) {
    static_cast<void>(::rename(destination, temporary));
  }
  output.placement = Placement::None;
}

}  // namespace rectmesh::grid
