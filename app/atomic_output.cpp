#include "atomic_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

}  // namespace

AtomicOutputs::AtomicOutputs(const std::vector<std::string>& paths,
                             const FileOperations& fileOperations)
    : operations(fileOperations) {
  installCleanupHandlers();
  for (OutputDestination& checked : checkedOutputs(paths)) {
    Output output;
    output.checked = std::move(checked);
    outputs.push_back(std::move(output));
  }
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
      // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
      output.fd = ::open(checked.path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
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

void AtomicOutputs::createTemporary(Output& output) const {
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
