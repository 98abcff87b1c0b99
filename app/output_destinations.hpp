#pragma once

#include <sys/types.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace rectmesh::grid {

/// An output that cannot be written: what() names the file and the reason.
class OutputError : public std::runtime_error {
 public:
  OutputError(const std::string& path, const std::string& reason)
      : std::runtime_error(path + ": " + reason) {}
};

/// Two outputs that are one file, however they are spelled: a refused command line.
class SameOutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// An output as the command line asks for it.
struct RequestedOutput {
  std::string path;  ///< "-" is standard output
  /// For a piece of a .pvtu, the .pvtu as given with -o; empty for a file given with -o.
  std::string pieceOf;
  /// Whether path is a .pvtu whose pieces are outputs too: a set that one run at a time writes.
  bool namesPieces = false;
};

/// How an output is written.
enum class OutputKind {
  StandardOutput,  ///< "-", or a name of the file standard output is open on (/dev/stdout)
  InPlace,         ///< an existing file that is not a regular one (a device, a pipe)
  Replace,         ///< an existing regular file, replaced by a temporary beside it
  Create,          ///< a new file, created under a temporary name beside it
};

/// One output as checked before any work is done.
struct OutputDestination {
  std::string path;  ///< as given; "-" is standard output
  std::string name;  ///< how messages name it
  OutputKind kind = OutputKind::Create;
  std::string destination;   ///< the file replaced or created: path, or the file a link names
  mode_t mode = 0;           ///< of the file replaced
  uid_t owner = 0;           ///< of the file replaced
  gid_t group = 0;           ///< of the file replaced
  bool namesPieces = false;  ///< as requested
};

/// Checks every output the way writing it would: an existing file must be writable as a shell's
/// '>' would need it, and its folder must take a temporary; a new file's folder must exist and
/// take it. Links are followed, to the file a dangling one names. A name of the file standard
/// output is open on (/dev/stdout, /dev/fd/1, or the file's own name when it is a regular file or
/// a pipe) is standard output, written through it. Throws OutputError for an output that cannot
/// be written (a folder, a socket), SameOutputError when two outputs name one file, naming both
/// as the command line gives them.
[[nodiscard]] std::vector<OutputDestination> checkedOutputs(
    const std::vector<RequestedOutput>& requests);

/// The file path names once every symbolic link it ends in is followed, whether that file exists
/// or not, spelled from path and each link's own text ("sets/../other/real.pvtu" for a link
/// "sets/set.pvtu" to "../other/real.pvtu"); path itself when it is no link, or when its links
/// cannot be followed (a loop, a link that cannot be read), which checking path then tells.
[[nodiscard]] std::string linkedFile(const std::string& path);

/// The folder path is in, "." for a bare name.
[[nodiscard]] std::string folderOf(const std::string& path);

/// A name for the temporary of destination in its own folder (so that renaming it stays within
/// one filesystem), ending in the six X that mkstemp replaces, that fits however long the file's
/// name is.
[[nodiscard]] std::string temporaryPattern(const std::string& destination);

}  // namespace rectmesh::grid
