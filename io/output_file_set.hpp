#pragma once

#include <string>

namespace rectmesh::io {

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

  /// Completes the file at path: a temporary synced to disk (unless writerSynced says the writer
  /// did, as FileDescriptorSink does with Durability::Fsync) and closed. Throws an exception
  /// naming the file when its sync or close failed.
  virtual void end(const std::string& path, bool writerSynced) = 0;

  /// Puts every temporary in place of its target, once every file begun has ended. Throws an
  /// exception naming the file that could not be put in place, once those before it are back as
  /// they were.
  virtual void commit() = 0;
};

}  // namespace rectmesh::io
