#include <rectmesh/io/formats/hdf5_blocks.hpp>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>
#include <system_error>
#include <vector>

#include <rectmesh/io/block_sink.hpp>

namespace rectmesh::io::hdf5 {

namespace {

using detail::ArrayPlace;

std::uint64_t rowsPerBlock(const ArrayPlace& extent) noexcept {
  return std::max<std::uint64_t>(1, BlockBytes / extent.rowBytes);
}

// Reserves bytes first .. first + count - 1 without growing the file; a file system that
// reserves nothing ahead is written as any other file is.
void reserve(int fd, std::uint64_t first, std::uint64_t count) {
  if (count > 0 &&
      ::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(first), static_cast<off_t>(count)) !=
          0 &&
      errno != EOPNOTSUPP && errno != ENOSYS) {
    throw std::system_error(errno, std::generic_category(), "reserving the HDF5 file's room");
  }
}

// Takes the plan's blocks of a part in order and writes each where its rows lie: after the last
// written of the dataset being filled, from the next dataset's place once it is full. HDF5
// places the datasets in the order they were made, with its structure's few KiB between them,
// so the writes go forward through the file.
class RowSink final : public BlockSink {
 public:
  // The part's blocks begin with block firstBlock of the plan, whose datasets are datasets.
  RowSink(detail::PlacedSink& sink, std::span<const DatasetRows> datasets, std::uint64_t firstBlock)
      : out(sink), all(datasets) {
    // The dataset and row block firstBlock begins at, as the plan numbers blocks.
    std::uint64_t block = firstBlock;
    while (current < all.size()) {
      const ArrayPlace& extent = all[current].extent;
      const std::uint64_t perBlock = rowsPerBlock(extent);
      const std::uint64_t blocks = (extent.rows + perBlock - 1) / perBlock;
      if (block < blocks) {
        next = block * perBlock;
        break;
      }
      block -= blocks;
      ++current;
    }
  }

  void write(std::span<const char> block) override {
    const ArrayPlace& extent = all[current].extent;
    if (!moved) {
      out.moveTo(extent.offset + next * extent.rowBytes);
      moved = true;
    }
    out.write(block);
    next += block.size() / extent.rowBytes;
    while (current < all.size() && next >= all[current].extent.rows) {
      ++current;
      next = 0;
      moved = false;
    }
  }

  void finish() override { out.finish(); }

 private:
  detail::PlacedSink& out;
  std::span<const DatasetRows> all;
  std::size_t current = 0;
  std::uint64_t next = 0;
  bool moved = false;
};

}  // namespace

void refuseBeyondSizeLimit(std::uint64_t bytes) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      bytes > limit.rlim_cur) {
    throw std::system_error(EFBIG, std::generic_category(), "reserving the HDF5 file's room");
  }
}

void reserveStructure(int fd, std::uint64_t end, std::span<const ArrayPlace> arrays) {
  std::vector<ArrayPlace> byOffset(arrays.begin(), arrays.end());
  std::erase_if(byOffset, [](const ArrayPlace& extent) { return extent.rows == 0; });
  std::ranges::sort(byOffset, {}, &ArrayPlace::offset);
  // Each gap from the end of one array (or the file's start) to the next array (or the end).
  std::uint64_t from = 0;
  for (const ArrayPlace& extent : byOffset) {
    if (const std::uint64_t to = std::min(extent.offset, end); to > from) {
      reserve(fd, from, to - from);
    }
    from = std::max(from, extent.offset + extent.bytes());
  }
  if (end > from) {
    reserve(fd, from, end - from);
  }
}

void releaseRoom(int fd) noexcept {
  struct stat status {};
  if (::fstat(fd, &status) == 0) {
    static_cast<void>(::ftruncate(fd, status.st_size));
  }
}

void writeRows(detail::PlacedSink& sink, std::span<const DatasetRows> datasets,
               const WriteOptions& options, FilePart part) {
  BlockPlan plan;
  for (const DatasetRows& rows : datasets) {
    // A dataset without rows has no block, as RowSink skips it.
    plan.items(rows.extent.rows, rowsPerBlock(rows.extent), rows.format);
  }
  RowSink rows(sink, datasets, plan.blocksOf(part).first);
  plan.write(rows, options, part);
}

DescriptorPlacedSink::DescriptorPlacedSink(int descriptor, std::string_view kind)
    : fd(descriptor), out(descriptor, kind, Durability::Fsync) {}

void DescriptorPlacedSink::moveTo(std::uint64_t offset) {
  if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
    throw std::system_error(errno, std::generic_category(), "seeking in the HDF5 file");
  }
}

}  // namespace rectmesh::io::hdf5
