#pragma once

// Internal to the library (not installed): datasets sized up front, filled a block of rows at a
// time by the ordered block pipeline: formatted on the writer's threads, written in order as
// hyperslabs by the caller's thread.

#include <cstdint>
#include <span>

#include <rectmesh/io/formats/hdf5_file.hpp>
#include <rectmesh/io/pipeline/block_plan.hpp>
#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::io::hdf5 {

/// One dataset's rows and how a run of them is formatted: format(first, count, buffer) appends
/// rows first .. first + count - 1, each dataset.rowBytes() bytes of little-endian values.
struct DatasetRows {
  const Dataset* dataset = nullptr;
  BlockPlan::Items format;
};

/// Bytes a block of rows holds at most: with two buffers a thread and the source's own block of
/// numbers beside each, 64 threads stay within 64 MiB.
inline constexpr std::uint64_t BlockBytes = std::uint64_t{1} << 18;

/// Fills every row of each dataset, in order, on options.threads threads; progress counts rows.
/// Throws what formatting or HDF5 throws (see writeOrderedBlocks).
void writeRows(std::span<const DatasetRows> datasets, const WriteOptions& options);

}  // namespace rectmesh::io::hdf5
