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

#include <rectmesh/io/file_set.hpp>
#include <rectmesh/io/files/piece_names.hpp>

namespace rectmesh::grid {

namespace {

// As many links as the kernel follows in one path before it gives up.
constexpr int mostLinks = 40;

std::string reason(int error) { return std::strerror(error); }  // NOLINT(concurrency-mt-unsafe)

// What the link current names, spelled from current and the link's own text; nullopt when
// current is no link. Sets error to the errno of a link that cannot be read.
std::optional<std::string> linkTarget(const std::string& current, int& error) {
  struct stat status {};
  if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
    return std::nullopt;
  }
  std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
  const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
  if (length <= 0) {
    error = length < 0 ? errno : ENOENT;
    return std::nullopt;
  }
  target.resize(static_cast<std::size_t>(length));
  return target.front() == '/' ? target
                               : (std::filesystem::path(current).parent_path() / target).string();
}

// The file a chain of links starting at path ends at, spelled from path and each link's text:
// path when it is no link. Sets error to the errno of a link that cannot be read, or ELOOP for
// more links than the kernel follows, and then returns path.
std::string endOfLinks(const std::string& path, int& error) {
  std::string current = path;
  for (int links = 0; links <= mostLinks; ++links) {
    std::optional<std::string> next = linkTarget(current, error);
    if (error != 0) {
      return path;
    }
    if (!next) {
      return current;
    }
    current = std::move(*next);
  }
  error = ELOOP;
  return path;
}

// The file a chain of links ends at, when the last of them names no file yet: the file that
// writing through the link creates. Only called once stat has found no file at path.
std::string danglingTarget(const std::string& path) {
  int error = 0;
  std::string target = endOfLinks(path, error);
  if (error == ELOOP) {
    throw OutputError(path, "cannot write: " + reason(ELOOP));
  }
  if (error != 0) {
    throw OutputError(path, "cannot follow the link: " + reason(error));
  }
  return target;
}

// Whether path reaches descriptor 1 through the links that stand for a process's own descriptors
// (/dev/stdout, /dev/fd/1, /proc/self/fd/1): standard output, whatever it is open on, and
// whether or not it is open at all.
bool namesDescriptorOne(const std::string& path) {
  std::string current = path;
  for (int links = 0; links <= mostLinks; ++links) {
    if (std::filesystem::path(current).filename() == "1") {
      std::error_code error;
      const std::filesystem::path folder = std::filesystem::canonical(folderOf(current), error);
      std::error_code ownError;
      const std::filesystem::path own = std::filesystem::canonical("/proc/self/fd", ownError);
      if (!error && !ownError && folder == own) {
        return true;
      }
    }
    int unreadable = 0;
    std::optional<std::string> next = linkTarget(current, unreadable);
    if (!next) {
      return false;
    }
    current = std::move(*next);
  }
  return false;
}

// Whether status is of the file standard output is open on, when that is a regular file or a
// pipe: another name of that stream, which writing through the name would truncate, replace or
// interleave. A device is not: /dev/null named while standard output goes there too is written
// as any device is.
bool isStandardOutputsFile(const struct stat& status) {
  struct stat standardOutput {};
  if (::fstat(STDOUT_FILENO, &standardOutput) != 0 ||
      !(S_ISREG(standardOutput.st_mode) || S_ISFIFO(standardOutput.st_mode) ||
        S_ISSOCK(standardOutput.st_mode))) {
    return false;
  }
  return status.st_dev == standardOutput.st_dev && status.st_ino == standardOutput.st_ino;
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

OutputDestination checked(const RequestedOutput& request) {
  const std::string& path = request.path;
  OutputDestination output;
  output.path = path;
  output.name = path;
  output.namesPieces = request.namesPieces;
  if (path == "-") {
    output.kind = OutputKind::StandardOutput;
    output.name = "standard output";
    return output;
  }
  if (namesDescriptorOne(path)) {
    output.kind = OutputKind::StandardOutput;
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
  if (isStandardOutputsFile(status)) {
    output.kind = OutputKind::StandardOutput;
    return output;
  }
  if (S_ISDIR(status.st_mode)) {
    throw OutputError(path, "cannot write: it is a folder");
  }
  // A socket cannot be opened as a file, and is nothing a mesh could be written to.
  if (S_ISSOCK(status.st_mode)) {
    throw OutputError(path, "cannot write: it is a socket");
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
// device and inode and its name in it; standard output is one file however it is named.
using Identity = std::tuple<dev_t, ino_t, std::string>;

std::optional<Identity> identity(const OutputDestination& output) {
  if (output.kind == OutputKind::StandardOutput) {
    return Identity{0, 0, ""};
  }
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

// What a file derived from an output is to it: a .pvtu's piece, or an XDMF file's HDF5 data.
std::string partOf(const RequestedOutput& output) {
  return io::isPvtuPath(output.pieceOf) ? "piece" : "data file";
}

// Two outputs that are one file, named as the command line gives them: a piece (or an XDMF
// file's data) by its .pvtu's -o and its own name, derived from that.
std::string sameFile(const RequestedOutput& later, const RequestedOutput& earlier) {
  const auto given = [](const RequestedOutput& output) {
    return output.pieceOf.empty()
               ? "-o " + output.path
               : "the " + partOf(output) + " " + output.path + " of -o " + output.pieceOf;
  };
  if (!later.pieceOf.empty()) {
    return "-o " + later.pieceOf + ": its " + partOf(later) + " " + later.path +
           " is the same file as " +
           (earlier.pieceOf == later.pieceOf ? "its piece " + earlier.path : given(earlier));
  }
  if (!earlier.pieceOf.empty()) {
    return "-o " + earlier.pieceOf + ": its " + partOf(earlier) + " " + earlier.path +
           " is the same file as -o " + later.path;
  }
  return "-o " + later.path + ": the same file as -o " + earlier.path;
}

}  // namespace

std::vector<OutputDestination> checkedOutputs(const std::vector<RequestedOutput>& requests) {
  std::vector<OutputDestination> outputs;
  std::vector<std::optional<Identity>> identities;
  for (const RequestedOutput& request : requests) {
    OutputDestination output = checked(request);
    std::optional<Identity> id = identity(output);
    for (std::size_t earlier = 0; id && earlier < outputs.size(); ++earlier) {
      if (identities[earlier] == id) {
        throw SameOutputError(sameFile(request, requests[earlier]));
      }
    }
    outputs.push_back(std::move(output));
    identities.push_back(std::move(id));
  }
  return outputs;
}

std::string folderOf(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  return folder.empty() ? std::string(".") : folder.string();
}

std::string linkedFile(const std::string& path) {
  int error = 0;
  return endOfLinks(path, error);
}

std::string temporaryPattern(const std::string& destination) {
  return io::hiddenNameBeside(destination, ".XXXXXX");
}

}  // namespace rectmesh::grid
