#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <rectmesh/io/file_set.hpp>

#include "descriptor_stream.hpp"
#include "file_operations.hpp"
#include "output_destinations.hpp"

namespace rectmesh::grid {

/// The outputs of one run, each complete or untouched: a regular file (or a new one) is written
/// to a temporary file in its own folder, and every temporary is put in place of its target only
/// by commit, once all of them are complete and on disk. An existing output that is not a regular
/// file (a device, a pipe) and "-", standard output, are written in place.
///
/// Until finish, the replaced files stay beside their new ones so that the whole set can go back
/// as it was; a set destroyed before finish goes back, and leaves no temporary behind. Should an
/// ending signal come, whatever the set has made that is not an output is removed: before commit
/// the new contents, after it the old ones.
///
/// A .pvtu whose pieces are among the outputs is one run's at a time: from the check until the
/// outputs are destroyed, an advisory lock (flock) is held on its old file and on its new one, so
/// that another run cannot put in place pieces that this one's .pvtu does not name.
///
/// It is the program's io::OutputFileSet, the one the library's writePieceSet writes a set into.
class AtomicOutputs : public io::OutputFileSet {
 public:
  /// Checks every output before anything is written (see checkedOutputs), locks each existing
  /// .pvtu that names pieces, and installs the signal handlers that remove temporaries. Throws
  /// OutputError (for a set another run holds: "another run is writing this set") or
  /// SameOutputError.
  explicit AtomicOutputs(const std::vector<RequestedOutput>& requests,
                         const FileOperations& operations = systemFileOperations());
  /// The same for outputs that are each given with -o.
  explicit AtomicOutputs(const std::vector<std::string>& paths,
                         const FileOperations& operations = systemFileOperations());
  AtomicOutputs(const AtomicOutputs&) = delete;
  AtomicOutputs& operator=(const AtomicOutputs&) = delete;
  AtomicOutputs(AtomicOutputs&&) = delete;
  AtomicOutputs& operator=(AtomicOutputs&&) = delete;
  ~AtomicOutputs() override;

  /// Every output as checked, in the order given.
  [[nodiscard]] std::vector<OutputDestination> destinations() const;

  /// Starts the output given as path and returns the stream for its content, valid until the
  /// next begin. Throws OutputError when it cannot be created.
  std::ostream& begin(const std::string& path);

  /// Starts the output given as path and returns the descriptor to write its content to, for a
  /// writer that hands its blocks to the file itself; valid until end. Throws OutputError when it
  /// cannot be created.
  int beginDescriptor(const std::string& path) override;

  /// Whether the output begun last is a temporary, which end makes durable: a writer that syncs
  /// it itself says so to end.
  [[nodiscard]] bool currentIsTemporary() const noexcept;

  /// Completes the output begun last: flushed, and a temporary synced to disk (unless
  /// writerSynced says the writer did) and closed. Throws OutputError naming the file when any of
  /// its writes, the sync or the close failed.
  void end(bool writerSynced = false);

  /// The same for the output given as path, begun with beginDescriptor: several outputs may be
  /// begun before each is ended, to be written side by side.
  void end(const std::string& path, bool writerSynced) override;

  /// Whether the output given as path, begun, is a temporary (as currentIsTemporary).
  [[nodiscard]] bool isTemporary(const std::string& path) const override;

  /// The temporary of the output given as path, begun; empty for one written in place (standard
  /// output, a device, a pipe), which cannot be seeked.
  [[nodiscard]] std::string contentPath(const std::string& path) const override;

  /// Puts every temporary in place of its target, in the order begun, with the ending signals
  /// held back so that nothing stops it halfway. Throws OutputError for one that cannot be put
  /// in place once those before it are back as they were; the message says which are unchanged.
  void commit() override;

  /// After commit, puts every replaced file back and removes the new ones; returns what the
  /// outputs are now, for a message ("unchanged: a.vtu, b.vtu", and any that could not go back).
  std::string rollBack();

  /// After commit, removes the replaced files' old contents: the outputs are final.
  void finish() noexcept;

  /// The errno of the current output's first failed write, 0 if none: the reason a writer's
  /// failure has.
  [[nodiscard]] int currentError() const noexcept;

  /// Whether an output is standard output, as "-" or by another name: what else the program
  /// says must go elsewhere.
  [[nodiscard]] bool writesStandardOutput() const noexcept;

 private:
  // Where a temporary is.
  enum class Placement {
    None,      // still under its own name, holding the new content
    New,       // at the destination, which did not exist
    Swapped,   // at the destination, whose old file is under the temporary's name
    Replaced,  // at the destination, whose old file is gone
  };

  struct Output {
    OutputDestination checked;
    std::string temporary;  // empty when written in place or when nothing is left under it
    bool tracked = false;   // removed by the signal handlers
    Placement placement = Placement::None;
    int fd = -1;
    bool ownsFd = false;
    std::unique_ptr<DescriptorStreamBuffer> buffer;
    std::unique_ptr<std::ostream> stream;
  };

  // A descriptor whose open file holds an advisory lock until it is closed.
  class HeldLock {
   public:
    explicit HeldLock(int descriptor) noexcept : fd(descriptor) {}
    HeldLock(HeldLock&& other) noexcept : fd(other.fd) { other.fd = -1; }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    HeldLock& operator=(HeldLock&&) = delete;
    ~HeldLock();

   private:
    int fd;
  };

  void lockSet(const OutputDestination& checked);
  void open(Output& output);
  void createTemporary(Output& output);
  int place(Output& output) const;
  bool unplace(Output& output) const;
  void putBack() noexcept;
  [[nodiscard]] std::string whereOutputsAre() const;
  static void forget(Output& output) noexcept;

  const FileOperations& operations;
  std::vector<Output> outputs;
  // Released as the set is destroyed, once every output is back as it was or final.
  std::vector<HeldLock> locks;
  Output* current = nullptr;
  bool committed = false;
  bool finished = false;
};

}  // namespace rectmesh::grid
