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

std::uint64_t rowsPerBlock(const Extent& extent) noexcept {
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

// Takes the plan's blocks in order and writes each where its rows lie: after the last written
// of the dataset being filled, from the next dataset's offset once it is full. HDF5 places the
// datasets in the order they were made, with its structure's few KiB between them, so the
// writes go forward through the file; the writeback the sink starts lags by what was skipped,
// which leaves it a hint.
class ExtentSink final : public BlockSink {
 public:
  ExtentSink(int descriptor, std::string_view kind, std::span<const DatasetRows> datasets)
      : fd(descriptor), out(descriptor, kind, Durability::Fsync), all(datasets) {
    skipFull();
  }

  void write(std::span<const char> block) override {
    const Extent& extent = all[current].extent;
    if (next == 0) {
      moveTo(extent.offset);
    }
    out.write(block);
    next += block.size() / extent.rowBytes;
    skipFull();
  }

  void finish() override { out.finish(); }

 private:
  void skipFull() noexcept {
    while (current < all.size() && next >= all[current].extent.rows) {
      ++current;
      next = 0;
    }
  }

  void moveTo(std::uint64_t offset) const {
    if (::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
      throw std::system_error(errno, std::generic_category(), "seeking in the HDF5 file");
    }
  }

  int fd;
  FileDescriptorSink out;
  std::span<const DatasetRows> all;
  std::size_t current = 0;
  std::uint64_t next = 0;
};

}  // namespace

void refuseBeyondSizeLimit(std::uint64_t bytes) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      bytes > limit.rlim_cur) {
    throw std::system_error(EFBIG, std::generic_category(), "reserving the HDF5 file's room");
  }
}

void reserveStructure(int fd, std::uint64_t end, std::span<const Extent> arrays) {
  std::vector<Extent> byOffset(arrays.begin(), arrays.end());
  std::erase_if(byOffset, [](const Extent& extent) { return extent.rows == 0; });
  std::ranges::sort(byOffset, {}, &Extent::offset);
  // Each gap from the end of one array (or the file's start) to the next array (or the end).
  std::uint64_t from = 0;
  for (const Extent& extent : byOffset) {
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

void writeRows(int fd, std::string_view kind, std::span<const DatasetRows> datasets,
               const WriteOptions& options) {
  BlockPlan plan;
  for (const DatasetRows& rows : datasets) {
    // A dataset without rows has no block, as ExtentSink skips it.
    plan.items(rows.extent.rows, rowsPerBlock(rows.extent), rows.format);
  }
  ExtentSink sink(fd, kind, datasets);
  plan.write(sink, options);
}

}  // namespace rectmesh::io::hdf5
