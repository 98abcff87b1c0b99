#pragma once

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "descriptor_stream.hpp"

namespace rectmesh::grid {

/// An output that could not be written: what() names the file and the reason.
class OutputError : public std::runtime_error {
 public:
  OutputError(const std::string& path, const std::string& reason)
      : std::runtime_error(path + ": " + reason) {}
};

/// The outputs of one run, each complete or untouched: a regular file (or a new one) is written
/// to a temporary file in its own folder, and every temporary is renamed over its target only by
/// commit, once all of them are complete and on disk. An existing output that is not a regular
/// file (a device, a pipe) and "-", standard output, are written in place.
///
/// Whatever has not been committed when the set is destroyed is removed, so a failed run leaves
/// no temporary behind.
class AtomicOutputs {
 public:
  AtomicOutputs() = default;
  AtomicOutputs(const AtomicOutputs&) = delete;
  AtomicOutputs& operator=(const AtomicOutputs&) = delete;
  AtomicOutputs(AtomicOutputs&&) = delete;
  AtomicOutputs& operator=(AtomicOutputs&&) = delete;
  ~AtomicOutputs();

  /// Starts the output path ("-" for standard output) and returns the stream for its content,
  /// valid until the next begin. Throws OutputError when it cannot be created.
  std::ostream& begin(const std::string& path);

  /// Completes the output begun last: flushed, and a temporary synced to disk and closed.
  /// Throws OutputError naming the file when any of its writes failed.
  void end();

  /// Puts every temporary in place of its target, in the order begun. Throws OutputError for one
  /// that cannot be put in place, once those before it are back as they were (on filesystems
  /// without Linux's exchanging rename, a replaced file cannot be put back).
  void commit();

  /// The errno of the current output's first failed write, 0 if none: the reason a writer's
  /// failure has.
  [[nodiscard]] int currentError() const noexcept;

 private:
  // Where a temporary is during commit.
  enum class Placement {
    None,      // still under its own name
    New,       // at the destination, which did not exist
    Swapped,   // at the destination, whose old file is under the temporary's name
    Replaced,  // at the destination, whose old file is gone
  };

  struct Output {
    std::string target;
    std::string destination;  // what the temporary replaces: target, or the file it links to
    std::string temporary;    // empty when written in place
    bool replacing = false;   // the destination existed at begin
    Placement placement = Placement::None;
    int fd = -1;
    bool ownsFd = false;
    std::unique_ptr<DescriptorStreamBuffer> buffer;
    std::unique_ptr<std::ostream> stream;
  };

  static int place(Output& output);
  static void unplace(Output& output);

  std::vector<Output> outputs;
  bool committed = false;
};

}  // namespace rectmesh::grid
