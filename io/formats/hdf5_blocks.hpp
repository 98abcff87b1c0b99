#pragma once

// Internal to the library (not installed): the arrays of an HDF5 file, written by the ordered
// block pipeline straight into the file once HDF5 has made and closed it. HDF5 makes every object
// with its datasets' room allocated and unwritten (hdf5::Extent); their bytes, the same HDF5 would
// write, then go through the file's own descriptor like any binary file's, formatted on the
// writer's threads and written in order by the caller's.

#include <cstdint>
#include <span>
#include <string_view>

#include <rectmesh/io/block_sink.hpp>

#include <rectmesh/io/formats/array_places.hpp>
#include <rectmesh/io/pipeline/block_plan.hpp>
#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io::hdf5 {

/// One dataset's rows and how a run of them is formatted: format(first, count, buffer) appends
/// rows first .. first + count - 1, each extent.rowBytes bytes of little-endian values.
struct DatasetRows {
  detail::ArrayPlace extent;
  BlockPlan::Items format;
};

/// Bytes a block of rows holds at most: with two buffers a thread and the source's own block of
/// numbers beside each, 64 threads stay within 64 MiB.
inline constexpr std::uint64_t BlockBytes = std::uint64_t{1} << 18;

/// Refuses, before HDF5 makes the file, a file of bytes beyond the process's file size limit
/// (std::system_error EFBIG, as a write past it fails): HDF5 1.10 cannot close a file whose
/// last writes fail (the file stays half closed and its exit handler crashes on it).
void refuseBeyondSizeLimit(std::uint64_t bytes);

/// Reserves the room of the file's structure, what lies in [0, end) outside the arrays, in the
/// file open at fd, before HDF5 closes it: the writes of its close then cannot find the disk
/// full (the reason of refuseBeyondSizeLimit). The arrays' own room is left to their writes,
/// whose failures are the sink's. Throws std::system_error when the file system has no room.
void reserveStructure(int fd, std::uint64_t end, std::span<const detail::ArrayPlace> arrays);

/// Gives back what reserveStructure reserved past the file's end.
void releaseRoom(int fd) noexcept;

/// Writes the rows of each dataset in part of their blocks, dataset after dataset, to sink, each
/// dataset's from its place, on options.threads threads, and finishes sink; progress counts rows.
/// Throws what formatting or the sink throws (see writeOrderedBlocks).
void writeRows(detail::PlacedSink& sink, std::span<const DatasetRows> datasets,
               const WriteOptions& options, FilePart part = {});

/// A PlacedSink into the file open at fd, synced at finish (Durability::Fsync); kind names the
/// file in messages. The writeback it starts lags by what moveTo skipped, which leaves it a hint.
class DescriptorPlacedSink final : public detail::PlacedSink {
 public:
  DescriptorPlacedSink(int descriptor, std::string_view kind);
  void moveTo(std::uint64_t offset) override;
  void write(std::span<const char> block) override { out.write(block); }
  void finish() override { out.finish(); }

 private:
  int fd;
  FileDescriptorSink out;
};

}  // namespace rectmesh::io::hdf5
