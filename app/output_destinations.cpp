#include "output_destinations.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <tuple>

namespace rectmesh::grid {

namespace {

// As many links as the kernel follows in one path before it gives up.
constexpr int mostLinks = 40;

std::string reason(int error) { return std::strerror(error); }  // NOLINT(concurrency-mt-unsafe)

std::string folderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

// The file a chain of links ends at, when the last of them names no file yet: the file that
// writing through the link creates. Only called once stat has found no file at path.
std::string danglingTarget(const std::string& path) {
  std::string current = path;
  for (int links = 0; links < mostLinks; ++links) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
      return current;
    }
    std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length < 0) {
      throw OutputError(path, "cannot follow the link: " + reason(errno));
    }
    target.resize(static_cast<std::size_t>(length));
    current = target.front() == '/' ? target
                                    : (std::filesystem::path(folderOf(current)) / target).string();
  }
  throw OutputError(path, "cannot write: " + reason(ELOOP));
}

// Whether this process may do what mode asks of path, with its effective ids as the kernel
// checks them; the errno when not.
int refusedAccess(const std::string& path, int mode) {
  return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

void checkFolderTakesTemporary(const OutputDestination& output, const std::string& verb) {
  const std::string folder = folderOf(output.destination);
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) {
    throw OutputError(output.path, verb + reason(errno));
  }
  if (!S_ISDIR(status.st_mode)) {
    throw OutputError(output.path, verb + reason(ENOTDIR));
  }
  if (const int error = refusedAccess(folder, W_OK | X_OK); error != 0) {
    throw OutputError(output.path, verb + reason(error));
  }
}

OutputDestination checked(const std::string& path) {
  OutputDestination output;
  output.path = path;
  output.name = path;
  if (path == "-") {
    output.kind = OutputKind::StandardOutput;
    output.name = "standard output";
    return output;
  }
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno != ENOENT) {
      throw OutputError(path, "cannot write: " + reason(errno));
    }
    output.kind = OutputKind::Create;
    output.destination = danglingTarget(path);
    if (std::filesystem::path(output.destination).filename().empty()) {
      throw OutputError(path, "cannot create: " + reason(EISDIR));
    }
    checkFolderTakesTemporary(output, "cannot create: ");
    return output;
  }
  if (S_ISDIR(status.st_mode)) {
    throw OutputError(path, "cannot write: it is a folder");
  }
  if (const int error = refusedAccess(path, W_OK); error != 0) {
    throw OutputError(path, "cannot write: " + reason(error));
  }
  if (!S_ISREG(status.st_mode)) {
    output.kind = OutputKind::InPlace;
    return output;
  }
  output.kind = OutputKind::Replace;
  output.mode = static_cast<mode_t>(status.st_mode & 07777U);
  output.owner = status.st_uid;
  output.group = status.st_gid;
  struct stat own {};
  output.destination = path;
  if (::lstat(path.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) {
    std::error_code error;
    output.destination = std::filesystem::canonical(path, error).string();
    if (error) {
      throw OutputError(path, "cannot follow the link: " + error.message());
    }
  }
  checkFolderTakesTemporary(output, "cannot replace: ");
  return output;
}

// What makes two outputs one file: an existing file's device and inode, a new file's folder's
// device and inode and its name in it.
using Identity = std::tuple<dev_t, ino_t, std::string>;

std::optional<Identity> identity(const OutputDestination& output) {
  struct stat status {};
  if (output.kind == OutputKind::Replace && ::stat(output.destination.c_str(), &status) == 0) {
    return Identity{status.st_dev, status.st_ino, ""};
  }
  if (output.kind == OutputKind::Create &&
      ::stat(folderOf(output.destination).c_str(), &status) == 0) {
    return Identity{status.st_dev, status.st_ino,
                    std::filesystem::path(output.destination).filename().string()};
  }
  return std::nullopt;
}

}  // namespace

std::vector<OutputDestination> checkedOutputs(const std::vector<std::string>& paths) {
  std::vector<OutputDestination> outputs;
  std::vector<std::optional<Identity>> identities;
  for (const std::string& path : paths) {
    OutputDestination output = checked(path);
    std::optional<Identity> id = identity(output);
    for (std::size_t earlier = 0; id && earlier < outputs.size(); ++earlier) {
      if (identities[earlier] == id) {
        throw SameOutputError("-o " + path + ": the same file as -o " + outputs[earlier].path);
      }
    }
    outputs.push_back(std::move(output));
    identities.push_back(std::move(id));
  }
  return outputs;
}

std::string temporaryPattern(const std::string& destination) {
  constexpr std::string_view suffix = ".XXXXXX";
  const std::filesystem::path path(destination);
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

}  // namespace rectmesh::grid
