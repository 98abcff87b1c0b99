#pragma once

#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace rectmesh::test {

/// What the allocation sweep runs with every allocation failing in turn.
struct SweptOperation {
  std::string name;
  std::function<void()> run;
  /// What a run without any failure leaves: its standard output, or made()'s account.
  std::string completeOutput;
  /// For an operation that makes files rather than printing: an account of what a run left (the
  /// files, their sizes and digests), read once the faults are disarmed.
  std::function<std::string()> made;
  /// What made() must give after a failed run; nothing when a failure may leave anything.
  std::optional<std::string> afterFailure;
  /// Called before each run, unarmed: puts back what a run may have changed.
  std::function<void()> prepare;
  /// The exception a failed run ends with.
  const std::type_info* failure = &typeid(std::bad_alloc);
};

/// How a run of rectmesh-grid in the sweep failed: the status runGrid returned, 1 for one that
/// reported its failure the program's way.
struct ProgramExit : std::exception {
  explicit ProgramExit(int exitStatus) noexcept : status(exitStatus) {}
  [[nodiscard]] const char* what() const noexcept override { return "rectmesh-grid failed"; }
  int status;
};

/// Each writer from a grid and from a box described, through the block pipeline on one thread and
/// on several, into a file.
std::vector<SweptOperation> streamedWriterOperations();

/// rectmesh-grid's whole runs, of a rectangle and of boxes, writing every format, two files
/// replacing old ones, on one thread and on several.
std::vector<SweptOperation> programOperations();

}  // namespace rectmesh::test
