#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <rectmesh/io/output_file_set.hpp>

namespace rectmesh::io {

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
