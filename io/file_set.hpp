#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace rectmesh::io {

/// A file that could not be created, written or put in place: what() names the file and the
/// reason, "PATH: REASON" ("out/set_2.vtu: cannot write: No space left on device").
class FileError : public std::runtime_error {
 public:
  /// code is the system's error behind reason, when there is one.
  FileError(const std::string& path, const std::string& reason, std::error_code code = {});

  /// The file, as its writer was given it.
  [[nodiscard]] const std::string& path() const noexcept { return *file; }
  /// The system's error (an errno in std::generic_category()), empty for another failure (a
  /// writer's refusal of the mesh, which the exception then holds as its nested exception).
  [[nodiscard]] std::error_code code() const noexcept { return error; }

 private:
  std::shared_ptr<const std::string> file;  // shared: copying an exception must not throw
  std::error_code error;
};

/// A set of output files that are each begun, written through a descriptor, ended, and put in
/// place together by commit: what writePieceSet and writeFile need of whoever keeps the files
/// complete or untouched. AtomicFileSet is the library's; a program may bring its own (its
/// signal handlers, its locks, its messages).
///
/// Called from one thread at a time; a file's descriptor may be written on any thread between
/// its begin and its end.
class OutputFileSet {
 public:
  OutputFileSet() = default;
  OutputFileSet(const OutputFileSet&) = delete;
  OutputFileSet& operator=(const OutputFileSet&) = delete;
  OutputFileSet(OutputFileSet&&) = delete;
  OutputFileSet& operator=(OutputFileSet&&) = delete;
  virtual ~OutputFileSet() = default;

  /// Starts the file at path and returns the descriptor to write its content to, the set's to
  /// close, valid until end. Several files may be begun before each is ended. Throws an
  /// exception naming the file when it cannot be created.
  virtual int beginDescriptor(const std::string& path) = 0;

  /// Whether the file at path, begun, is written to a temporary, which end makes durable unless
  /// its writer synced it.
  [[nodiscard]] virtual bool isTemporary(const std::string& path) const = 0;

  /// The name the content of the file at path, begun, is written under, its temporary, for a
  /// writer that must open the file by name and seek in it, as HDF5 does; it writes there what
  /// the descriptor would have been given. Empty for a file written in place (a device, a pipe)
  /// and for a set that has no such name, whose files such writers refuse.
  [[nodiscard]] virtual std::string contentPath(const std::string& /*path*/) const { return {}; }

  /// Completes the file at path: a temporary synced to disk (unless writerSynced says the writer
  /// did, as FileDescriptorSink does with Durability::Fsync) and closed. Throws an exception
  /// naming the file when its sync or close failed.
  virtual void end(const std::string& path, bool writerSynced) = 0;

  /// Puts every temporary in place of its target, once every file begun has ended. Throws an
  /// exception naming the file that could not be put in place, once those before it are back as
  /// they were.
  virtual void commit() = 0;
};

/// Output files, each complete or untouched: each is written to a temporary beside its target
/// (in the same folder, so on the same filesystem; a unique name created with O_EXCL, with the
/// mode a new file gets from the umask), synced, and put in place by commit, once every file of
/// the set is complete. A regular file at the target is replaced, and so is a symbolic link
/// there: the target becomes the new file. An existing target that is another kind of file (a
/// device, a pipe, or a link to one) has nothing to replace: it is written in place (a pipe's
/// open waiting for a reader, as any writer's does), and is no temporary.
///
/// commit renames each temporary in the order begun. Should one fail, those already renamed are
/// put back as they were (the old files stay under the temporaries' names until the whole set is
/// in place), as far as the filesystem allows: one without renameat2's RENAME_EXCHANGE gets a plain
/// rename, which cannot be undone. Temporaries are removed when the commit fails and when the set
/// is destroyed uncommitted, as after an exception. No signal handler, no global state: a
/// program that must not leave temporaries behind when a signal ends it brings its own
/// OutputFileSet.
///
/// Every failure throws FileError naming the file (as given to beginDescriptor) and the reason;
/// using the set wrongly (a path begun twice, a commit with a file not ended, a path never
/// begun) throws std::logic_error.
class AtomicFileSet final : public OutputFileSet {
 public:
  AtomicFileSet() = default;
  AtomicFileSet(const AtomicFileSet&) = delete;
  AtomicFileSet& operator=(const AtomicFileSet&) = delete;
  AtomicFileSet(AtomicFileSet&&) = delete;
  AtomicFileSet& operator=(AtomicFileSet&&) = delete;
  /// Closes what is still open and, unless committed, removes every temporary.
  ~AtomicFileSet() override;

  /// Creates the temporary for path (or opens a device or pipe there); throws FileError "cannot
  /// create: ..." (a missing folder, no permission), or for a folder at path.
  int beginDescriptor(const std::string& path) override;
  [[nodiscard]] bool isTemporary(const std::string& path) const override;
  /// The temporary; empty for a device or a pipe.
  [[nodiscard]] std::string contentPath(const std::string& path) const override;
  /// Throws FileError "cannot write: ..." when the sync or the close fails; the descriptor is
  /// closed either way.
  void end(const std::string& path, bool writerSynced) override;
  /// Throws FileError "cannot put in place: ..." for the first file that cannot be, once the
  /// ones before it are back; the message names any that could not go back, and where its old
  /// content is then. Once committed, the set takes no more files.
  void commit() override;

 private:
  // Where a file's new content is.
  enum class Placement {
    None,      // under the temporary's name (or written in place)
    New,       // at the target, which did not exist
    Swapped,   // at the target, whose old file is under the temporary's name
    Replaced,  // at the target, whose old file is gone
  };

  struct File {
    std::string path;
    std::string temporary;  // empty when written in place
    int fd = -1;
    bool ended = false;
    Placement placement = Placement::None;
  };

  template <typename Files>
  static auto& fileOf(Files& files, const std::string& path);
  static int place(File& file);
  static bool unplace(File& file);
  void putBack() noexcept;
  [[nodiscard]] std::string notBack() const;
  void removeTemporaries() noexcept;

  std::vector<File> files;
  bool committed = false;
};

/// The hidden name beside path that a temporary of it takes: a dot, as much of path's file name
/// as leaves room for suffix within NAME_MAX bytes, then suffix, in path's folder.
[[nodiscard]] std::string hiddenNameBeside(const std::filesystem::path& path,
                                           std::string_view suffix);

}  // namespace rectmesh::io
