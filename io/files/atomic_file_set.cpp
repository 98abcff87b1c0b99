#include <rectmesh/io/file_set.hpp>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace rectmesh::io {

namespace {

// The text of errno error; strerror's own buffer is not thread-safe.
std::string reason(int error) {
  std::array<char, 256> buffer{};
  // GNU's strerror_r returns the text, in the buffer or not.
  return ::strerror_r(error, buffer.data(), buffer.size());
}

[[noreturn]] void fail(const std::string& path, const std::string& doing, int error) {
  throw FileError(path, doing + ": " + reason(error), {error, std::generic_category()});
}

// Twelve hex digits no other run is likely to pick: from the kernel's random bytes, or failing
// those, from the clock, the process and the attempt.
std::string uniqueSuffix(unsigned attempt) {
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    bits = static_cast<std::uint64_t>(now.tv_nsec) ^
           (static_cast<std::uint64_t>(now.tv_sec) << 30U) ^
           (static_cast<std::uint64_t>(::getpid()) << 20U) ^ attempt;
  }
  constexpr std::string_view digits = "0123456789abcdef";
  std::string suffix = ".";
  for (int k = 0; k < 12; ++k) {
    suffix += digits[bits & 0xFU];
    bits >>= 4U;
  }
  return suffix;
}

// A name beside path for its temporary, hidden, with the attempt's unique suffix.
std::string temporaryBeside(const std::filesystem::path& path, unsigned attempt) {
  return hiddenNameBeside(path, uniqueSuffix(attempt));
}

// Creates a temporary beside path, which it names in temporary; the descriptor, or -1 with errno
// set.
int createTemporary(const std::string& path, std::string& temporary) {
  constexpr unsigned attempts = 100;
  constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY;
  // 0666 less the umask, as the kernel applies it: the mode of any new file.
  constexpr mode_t newFile = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
  for (unsigned attempt = 0; attempt < attempts; ++attempt) {
    temporary = temporaryBeside(path, attempt);
    const int fd = ::open(temporary.c_str(), flags, newFile);
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  errno = EEXIST;
  return -1;
}

bool isFolder(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

AtomicFileSet::~AtomicFileSet() {
  for (File& file : files) {
    if (file.fd >= 0) {
      ::close(file.fd);
    }
  }
  if (!committed) {
    removeTemporaries();
  }
}

// The file begun as path among files (const or not); a logic_error for another.
template <typename Files>
auto& AtomicFileSet::fileOf(Files& files, const std::string& path) {
  const auto found =
      std::find_if(files.begin(), files.end(), [&](const auto& file) { return file.path == path; });
  if (found == files.end()) {
    throw std::logic_error(path + " is not a file of the set");
  }
  return *found;
}

int AtomicFileSet::beginDescriptor(const std::string& path) {
  if (committed) {
    throw std::logic_error("the set is committed: " + path + " cannot join it");
  }
  if (std::any_of(files.begin(), files.end(),
                  [&](const File& file) { return file.path == path; })) {
    throw std::logic_error(path + " is begun twice");
  }
  if (path.empty()) {
    fail(path, "cannot create", ENOENT);
  }
  const std::string name = std::filesystem::path(path).filename().string();
  struct stat status {};
  const bool exists = ::stat(path.c_str(), &status) == 0;
  if (name.empty() || name == "." || name == ".." || (exists && S_ISDIR(status.st_mode))) {
    fail(path, "cannot create", EISDIR);
  }
  File& file = files.emplace_back();
  file.path = path;
  if (exists && !S_ISREG(status.st_mode)) {
    // A device or a pipe takes the content itself: there is nothing to replace.
    file.fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (file.fd < 0) {
      const int error = errno;
      files.pop_back();
      fail(path, "cannot open", error);
    }
    return file.fd;
  }
  file.fd = createTemporary(path, file.temporary);
  if (file.fd < 0) {
    const int error = errno;
    files.pop_back();
    fail(path, "cannot create", error);
  }
  return file.fd;
}

bool AtomicFileSet::isTemporary(const std::string& path) const {
  return !fileOf(files, path).temporary.empty();
}

// A device or a pipe written in place cannot be seeked, which the writers asking need.
std::string AtomicFileSet::contentPath(const std::string& path) const {
  return fileOf(files, path).temporary;
}

void AtomicFileSet::end(const std::string& path, bool writerSynced) {
  File& file = fileOf(files, path);
  if (file.fd < 0) {
    throw std::logic_error(path + " is not open");
  }
  const int fd = file.fd;
  file.fd = -1;
  const bool synced = writerSynced || file.temporary.empty() || ::fsync(fd) == 0;
  const int syncError = errno;
  // Some filesystems report a failed write only when the file is closed.
  const bool closed = ::close(fd) == 0;
  if (!synced) {
    fail(path, "cannot write", syncError);
  }
  if (!closed) {
    fail(path, "cannot write", errno);
  }
  file.ended = true;
}

void AtomicFileSet::commit() {
  if (committed) {
    return;
  }
  for (const File& file : files) {
    if (!file.ended) {
      throw std::logic_error(file.path + " is not ended: the set cannot be put in place");
    }
  }
  for (File& file : files) {
    if (file.temporary.empty()) {
      continue;
    }
    if (const int error = place(file); error != 0) {
      putBack();
      const std::string unplaced = notBack();
      removeTemporaries();
      throw FileError(file.path, "cannot put in place: " + reason(error) + unplaced,
                      {error, std::generic_category()});
    }
  }
  // The whole set is in place: the old files go.
  for (File& file : files) {
    if (file.placement == Placement::Swapped) {
      ::unlink(file.temporary.c_str());
    }
  }
  committed = true;
}

// The old file stays under the temporary's name until the whole set is in place, so that a later
// failure can put it back; the errno of a failure, 0 for none. A folder at the target is never
// swapped away: the set could not remove it.
int AtomicFileSet::place(File& file) {
  const char* const temporary = file.temporary.c_str();
  const char* const target = file.path.c_str();
  // A target made or removed between the calls is met by the next one.
  constexpr int attempts = 8;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (isFolder(file.path)) {
      return EISDIR;
    }
    if (::renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_EXCHANGE) == 0) {
      file.placement = Placement::Swapped;
      return 0;
    }
    if (errno == ENOENT) {
      if (::renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_NOREPLACE) == 0) {
        file.placement = Placement::New;
        return 0;
      }
      if (errno == EEXIST) {
        continue;
      }
    }
    if (errno != EINVAL && errno != ENOSYS) {
      return errno;
    }
    // A filesystem without these renames gets a plain one, which cannot be undone.
    const bool existed = ::access(target, F_OK) == 0;
    if (::rename(temporary, target) != 0) {
      return errno;
    }
    file.placement = existed ? Placement::Replaced : Placement::New;
    return 0;
  }
  return EEXIST;
}

// Undoing a rename that just worked in the same folder fails only if someone else meddles.
bool AtomicFileSet::unplace(File& file) {
  const char* const temporary = file.temporary.c_str();
  const char* const target = file.path.c_str();
  const bool undone = (file.placement == Placement::Swapped &&
                       ::renameat2(AT_FDCWD, temporary, AT_FDCWD, target, RENAME_EXCHANGE) == 0) ||
                      (file.placement == Placement::New &&
                       ::renameat2(AT_FDCWD, target, AT_FDCWD, temporary, RENAME_NOREPLACE) == 0);
  if (undone) {
    file.placement = Placement::None;
  }
  return undone;
}

// Puts the placed files back, last first; allocates nothing.
void AtomicFileSet::putBack() noexcept {
  std::for_each(files.rbegin(), files.rend(), [](File& file) {
    // One that cannot go back stays placed: under its temporary's name is then the old file,
    // which must stay.
    if (file.placement != Placement::None) {
      static_cast<void>(unplace(file));
    }
  });
}

// What putBack could not undo, for the message: nothing when every file is as it was.
std::string AtomicFileSet::notBack() const {
  std::string text;
  for (const File& file : files) {
    switch (file.placement) {
      case Placement::None:
        break;
      case Placement::Swapped:
        text += "; " + file.path + " is new: its old content is in " + file.temporary;
        break;
      case Placement::New:
        text += "; " + file.path + " is new: it could not be removed";
        break;
      case Placement::Replaced:
        text += "; " + file.path + " is new: its filesystem cannot put the old one back";
        break;
    }
  }
  return text;
}

void AtomicFileSet::removeTemporaries() noexcept {
  for (File& file : files) {
    if (!file.temporary.empty() && file.placement == Placement::None) {
      ::unlink(file.temporary.c_str());
      file.temporary.clear();
      // Its content is gone: a later commit refuses the set.
      file.ended = false;
    }
  }
}

std::string hiddenNameBeside(const std::filesystem::path& path, std::string_view suffix) {
  const std::string full = path.filename().string();
  // A name of NAME_MAX bytes leaves no room for the dot and the suffix: its start must do.
  // Built by appending: g++ 12 at -O3 sees a false overlap in an insert at the front.
  std::string name = ".";
  name.append(full, 0,
              std::min(full.size(), static_cast<std::size_t>(NAME_MAX) - 1 - suffix.size()));
  name.append(suffix);
  const std::filesystem::path folder = path.parent_path();
  return (folder.empty() ? std::filesystem::path(name) : folder / name).string();
}

}  // namespace rectmesh::io
