/*
 * Times the plain writing of bytes already in memory to a new file, and reads a whole file back;
 * both hold the file through a descriptor closed even when an exception is thrown.
 */
#include "file_floor.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace rectmesh::bench {

Descriptor::Descriptor(int descriptor) : fd(descriptor) {
  // Throwing here skips the destructor, so close never gets a negative descriptor.
  if (fd < 0) {
    throw std::runtime_error("cannot open a benchmark file");
  }
}

Descriptor::~Descriptor() { ::close(fd); }

std::string fileContents(const std::filesystem::path& path) {
  std::string bytes(std::filesystem::file_size(path), '\0');
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));  // NOLINT
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t got = ::read(file.get(), bytes.data() + at, bytes.size() - at);
    // read may return less than asked, so the loop goes on; an end before the measured size is a
    // failure, not an endless loop.
    if (got <= 0) {
      throw std::runtime_error("cannot read " + path.string() + " back");
    }
    at += static_cast<std::size_t>(got);
  }
  return bytes;
}

void writeFloor(benchmark::State& state, const std::string& bytes,
                const std::filesystem::path& path, bool synced) {
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the benchmark loop
    // O_EXCL refuses an existing file, so each iteration relies on the removal in the one before.
    const Descriptor file(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));  // NOLINT
    for (std::size_t at = 0; at < bytes.size(); at += floorBlock) {
      // 600 KiB go out as 256, 256 and 88 KiB.
      const std::size_t count = std::min(floorBlock, bytes.size() - at);
      if (::write(file.get(), bytes.data() + at, count) != static_cast<ssize_t>(count)) {
        state.SkipWithError("a write failed");
        break;
      }
    }
    if (synced && ::fsync(file.get()) != 0) {
      state.SkipWithError("fsync failed");
    }
    state.PauseTiming();
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

}  // namespace rectmesh::bench
