#include "atomic_output.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <stdexcept>
#include <utility>

#include "temporary_cleanup.hpp"

namespace rectmesh::grid {

namespace {

std::string reason(int error) { return std::strerror(error); }  // NOLINT(concurrency-mt-unsafe)

// The permissions a file created the ordinary way would get. The mask can only be read by
// setting it, so it is set back at once: later outputs, and anything else the program creates,
// get it too.
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666U & ~mask);
}

// The output given as path among outputs (const or not); a logic_error for another.
template <typename Outputs>
auto& outputOf(Outputs& outputs, const std::string& path) {
  const auto found = std::find_if(outputs.begin(), outputs.end(),
                                  [&](const auto& output) { return output.checked.path == path; });
  if (found == outputs.end()) {
    throw std::logic_error(path + " is not one of the outputs");
  }
  return *found;
}

bool writtenThroughTemporary(const OutputDestination& output) {
  return output.kind == OutputKind::Replace || output.kind == OutputKind::Create;
}

std::vector<RequestedOutput> eachGiven(const std::vector<std::string>& paths) {
  std::vector<RequestedOutput> requests;
  requests.reserve(paths.size());
  for (const std::string& path : paths) {
    requests.push_back({path, {}, false});
  }
  return requests;
}

// A set's .pvtu opened only to be locked: for reading, or for writing when it may not be read.
// Without blocking and without becoming a terminal, should it have become something other than
// a regular file since it was checked.
int openForLock(const std::string& path) {
  constexpr int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  const int fd = ::open(path.c_str(), O_RDONLY | flags);
  return fd >= 0 || errno != EACCES ? fd : ::open(path.c_str(), O_WRONLY | flags);
}

// Whether fd is still the file at path: a file replaced since it was opened is another's.
bool isAt(int fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// A pipe with no reader yet would hold the open until one comes: the wait is told, not silent.
// Devices are opened as they always are.
int openInPlace(const OutputDestination& checked) {
  constexpr int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
  struct stat status {};
  if (::stat(checked.path.c_str(), &status) != 0 || !S_ISFIFO(status.st_mode)) {
    return ::open(checked.path.c_str(), flags);
  }
  int fd = ::open(checked.path.c_str(), flags | O_NONBLOCK);
  if (fd < 0 && errno == ENXIO) {
    std::cerr << "rectmesh-grid: " << checked.name << ": waiting for a process to read the pipe"
              << std::endl;
    return ::open(checked.path.c_str(), flags);
  }
  // Written as any pipe is: a full one holds the writer until it is read.
  if (fd >= 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    fd = -1;
  }
  return fd;
}

}  // namespace

AtomicOutputs::HeldLock::~HeldLock() {
  if (fd >= 0) {
    ::close(fd);
  }
}

AtomicOutputs::AtomicOutputs(const std::vector<RequestedOutput>& requests,
                             const FileOperations& fileOperations)
    : operations(fileOperations) {
  installCleanupHandlers();
  for (OutputDestination& checked : checkedOutputs(requests)) {
    Output output;
    output.checked = std::move(checked);
    outputs.push_back(std::move(output));
  }
  for (const Output& output : outputs) {
    if (output.checked.namesPieces && output.checked.kind == OutputKind::Replace) {
      lockSet(output.checked);
    }
  }
}

AtomicOutputs::AtomicOutputs(const std::vector<std::string>& paths,
                             const FileOperations& fileOperations)
    : AtomicOutputs(eachGiven(paths), fileOperations) {}

// Another run holds the lock on the .pvtu from its check until it ends: on the old file, and
// once it has put its own in place, on that one. A file replaced between its opening here and
// its lock was such a run's, ended since: the lock is taken again on the file there now.
void AtomicOutputs::lockSet(const OutputDestination& checked) {
  // Each retry follows a run that put its set in place and ended meanwhile.
  constexpr int attempts = 16;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const int fd = openForLock(checked.destination);
    if (fd < 0) {
      // Gone since the check: putting the new one in place says so.
      return;
    }
    HeldLock lock(fd);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) {
        throw OutputError(checked.name, "another run is writing this set");
      }
      // A filesystem without locks: runs that meet on it are on their own.
      return;
    }
    if (isAt(fd, checked.destination)) {
      locks.push_back(std::move(lock));
      return;
    }
  }
  throw OutputError(checked.name, "another run is writing this set");
}

std::vector<OutputDestination> AtomicOutputs::destinations() const {
  std::vector<OutputDestination> checked;
  checked.reserve(outputs.size());
  for (const Output& output : outputs) {
    checked.push_back(output.checked);
  }
  return checked;
}

AtomicOutputs::~AtomicOutputs() {
  // Ended before finish: the run failed, so the outputs go back as they were. Without a message,
  // for nothing here may allocate: the run may have failed for want of memory.
  if (committed && !finished) {
    const EndingSignalsBlocked blocked;
    putBack();
    committed = false;
  }
  for (Output& output : outputs) {
    if (output.ownsFd && output.fd >= 0) {
      operations.close(output.fd);
    }
    if (!output.temporary.empty() && output.placement == Placement::None) {
      operations.unlink(output.temporary.c_str());
    }
    forget(output);
  }
}

std::ostream& AtomicOutputs::begin(const std::string& path) {
  current = &outputOf(outputs, path);
  open(*current);
  current->buffer = std::make_unique<DescriptorStreamBuffer>(current->fd);
  current->stream = std::make_unique<std::ostream>(current->buffer.get());
  return *current->stream;
}

int AtomicOutputs::beginDescriptor(const std::string& path) {
  current = &outputOf(outputs, path);
  open(*current);
  return current->fd;
}

bool AtomicOutputs::currentIsTemporary() const noexcept {
  return current != nullptr && !current->temporary.empty();
}

bool AtomicOutputs::isTemporary(const std::string& path) const {
  return !outputOf(outputs, path).temporary.empty();
}

std::string AtomicOutputs::contentPath(const std::string& path) const {
  // A device or a pipe written in place cannot be seeked, which an HDF5 file needs.
  return outputOf(outputs, path).temporary;
}

void AtomicOutputs::end(const std::string& path, bool writerSynced) {
  current = &outputOf(outputs, path);
  end(writerSynced);
}

void AtomicOutputs::open(Output& output) {
  const OutputDestination& checked = output.checked;
  switch (checked.kind) {
    case OutputKind::StandardOutput:
      output.fd = STDOUT_FILENO;
      return;
    case OutputKind::InPlace:
      output.fd = openInPlace(checked);
      if (output.fd < 0) {
        throw OutputError(checked.name, "cannot open: " + reason(errno));
      }
      output.ownsFd = true;
      return;
    case OutputKind::Replace:
    case OutputKind::Create:
      createTemporary(output);
      return;
  }
}

void AtomicOutputs::createTemporary(Output& output) {
  const OutputDestination& checked = output.checked;
  std::string pattern = temporaryPattern(checked.destination);
  {
    // Tracked before a signal can come, or the signal would leave it behind.
    const EndingSignalsBlocked blocked;
    output.fd = operations.createTemporary(pattern.data());
    if (output.fd < 0) {
      throw OutputError(checked.name, "cannot create: " + reason(errno));
    }
    output.ownsFd = true;
    try {
      trackTemporary(pattern);
    } catch (const std::bad_alloc&) {
      // Untracked, it must go while the signals are still held back.
      operations.unlink(pattern.c_str());
      throw;
    }
    // Moved, not copied: a copy's allocation failing now would leave the file unknown to the
    // set, and so behind.
    output.temporary = std::move(pattern);
    output.tracked = true;
  }
  if (checked.namesPieces) {
    // Locked before it is in place, so that no other run finds it there unlocked while this one
    // may still put the old set back. A file no one else knows yet: the lock cannot be refused.
    const int fd = openForLock(output.temporary);
    if (fd >= 0) {
      HeldLock lock(fd);
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        locks.push_back(std::move(lock));
      }
    }
  }
  mode_t mode = newFileMode();
  if (checked.kind == OutputKind::Replace) {
    mode = checked.mode;
    // Only root may give a file away; anyone may give it a group they are in.
    if ((checked.owner != ::geteuid() || checked.group != ::getegid()) &&
        operations.changeOwner(output.fd, checked.owner, checked.group) != 0) {
      static_cast<void>(operations.changeOwner(output.fd, static_cast<uid_t>(-1), checked.group));
    }
  }
  if (operations.changeMode(output.fd, mode) != 0) {
    throw OutputError(checked.name, "cannot create: " + reason(errno));
  }
}

void AtomicOutputs::end(bool writerSynced) {
  Output& output = *current;
  if (output.stream) {
    output.stream->flush();
    if (output.buffer->error() != 0) {
      throw OutputError(output.checked.name, "cannot write: " + reason(output.buffer->error()));
    }
  }
  if (!writerSynced && !output.temporary.empty() && operations.sync(output.fd) != 0) {
    throw OutputError(output.checked.name, "cannot write: " + reason(errno));
  }
  if (output.ownsFd) {
    const int fd = output.fd;
    output.fd = -1;
    // Some filesystems report a failed write only when the file is closed.
    if (operations.close(fd) != 0 && !output.temporary.empty()) {
      throw OutputError(output.checked.name, "cannot write: " + reason(errno));
    }
  }
}

bool AtomicOutputs::writesStandardOutput() const noexcept {
  return std::any_of(outputs.begin(), outputs.end(), [](const Output& output) {
    return output.checked.kind == OutputKind::StandardOutput;
  });
}

int AtomicOutputs::currentError() const noexcept {
  return current == nullptr || !current->buffer ? 0 : current->buffer->error();
}

// Allocates nothing until a failure is told: an allocation failing halfway would leave some
// outputs in place and the rest not.
void AtomicOutputs::commit() {
  const EndingSignalsBlocked blocked;
  for (Output& output : outputs) {
    if (output.temporary.empty()) {
      continue;
    }
    if (const int error = place(output); error != 0) {
      putBack();
      throw OutputError(output.checked.name,
                        "cannot put in place: " + reason(error) + "; " + whereOutputsAre());
    }
  }
  committed = true;
}

std::string AtomicOutputs::rollBack() {
  const EndingSignalsBlocked blocked;
  putBack();
  committed = false;
  return whereOutputsAre();
}

void AtomicOutputs::finish() noexcept {
  for (Output& output : outputs) {
    if (output.placement == Placement::Swapped) {
      operations.unlink(output.temporary.c_str());
    }
    if (output.placement != Placement::None) {
      forget(output);
    }
  }
  finished = true;
}

// The old file stays under the temporary's name until the whole set is in place, so that a
// later failure can put it back. A file that appeared since the check is not overwritten.
int AtomicOutputs::place(Output& output) const {
  const char* const temporary = output.temporary.c_str();
  const char* const destination = output.checked.destination.c_str();
  const bool replacing = output.checked.kind == OutputKind::Replace;
  if (operations.renameWithFlags(temporary, destination,
                                 replacing ? RENAME_EXCHANGE : RENAME_NOREPLACE) == 0) {
    output.placement = replacing ? Placement::Swapped : Placement::New;
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    return errno;
  }
  // A filesystem without these renames gets a plain one, which cannot be undone.
  if (operations.rename(temporary, destination) != 0) {
    return errno;
  }
  output.placement = replacing ? Placement::Replaced : Placement::New;
  return 0;
}

// Undoing a rename that just worked in the same folder fails only if someone else meddles.
bool AtomicOutputs::unplace(Output& output) const {
  const char* const temporary = output.temporary.c_str();
  const char* const destination = output.checked.destination.c_str();
  const bool undone =
      (output.placement == Placement::Swapped &&
       operations.renameWithFlags(temporary, destination, RENAME_EXCHANGE) == 0) ||
      (output.placement == Placement::New && operations.rename(destination, temporary) == 0);
  if (undone) {
    output.placement = Placement::None;
  }
  return undone;
}

// Puts the placed outputs back, last first (the order begun is the order placed); allocates
// nothing. The caller holds the ending signals back.
void AtomicOutputs::putBack() noexcept {
  std::for_each(outputs.rbegin(), outputs.rend(), [this](Output& output) {
    // An old file that could not go back must outlive the program.
    if (output.placement != Placement::None && !unplace(output) &&
        output.placement == Placement::Swapped) {
      untrackTemporary(output.temporary);
      output.tracked = false;
    }
  });
}

// Where every output is, once put back: "unchanged: a.vtu, b.vtu", and any that could not go back.
std::string AtomicOutputs::whereOutputsAre() const {
  std::string unchanged;
  std::string others;
  for (const Output& output : outputs) {
    if (!writtenThroughTemporary(output.checked)) {
      continue;
    }
    const std::string& name = output.checked.name;
    switch (output.placement) {
      case Placement::None:
        unchanged += (unchanged.empty() ? "" : ", ") + name;
        break;
      case Placement::Swapped:
        others += "; " + name + " is new: its old content is in " + output.temporary;
        break;
      case Placement::New:
        others += "; " + name + " is new: it could not be removed";
        break;
      case Placement::Replaced:
        others += "; " + name + " is new: its filesystem cannot put the old one back";
        break;
    }
  }
  return "unchanged: " + (unchanged.empty() ? std::string("none") : unchanged) + others;
}

void AtomicOutputs::forget(Output& output) noexcept {
  if (output.tracked) {
    untrackTemporary(output.temporary);
    output.tracked = false;
  }
  output.temporary.clear();
}

}  // namespace rectmesh::grid
