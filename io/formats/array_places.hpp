#pragma once

// Internal to the library (not installed): where the arrays of a file made by another library
// (HDF5) lie in it, and the sink that writes their bytes there, so that whoever holds the file
// (this process, or every rank of an MPI run through MPI-IO) writes them as a binary file's.

#include <cstdint>

#include <rectmesh/io/block_sink.hpp>

namespace rectmesh::io::detail {

/// An array's rows in its file: rows of rowBytes bytes each from offset, one after another.
/// offset is 0 without rows.
struct ArrayPlace {
  std::uint64_t offset = 0;
  std::uint64_t rows = 0;
  std::uint64_t rowBytes = 0;

  [[nodiscard]] std::uint64_t bytes() const noexcept { return rows * rowBytes; }
};

/// A sink whose writes go on from where moveTo put it.
class PlacedSink : public BlockSink {
 public:
  /// The next write goes to offset in the file.
  virtual void moveTo(std::uint64_t offset) = 0;
};

}  // namespace rectmesh::io::detail
