#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace rectmesh::bench {

/// The floor's blocks: what a plain program writing a file it holds whole would hand write().
inline constexpr std::size_t floorBlock = std::size_t{256} << 10;

/// A file descriptor closed on scope exit; throws std::runtime_error for a failed open.
class Descriptor {
 public:
  explicit Descriptor(int descriptor);
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&&) = delete;
  Descriptor& operator=(Descriptor&&) = delete;
  ~Descriptor();
  [[nodiscard]] int get() const noexcept { return fd; }

 private:
  int fd;
};

/// The whole of the file at path.
std::string fileContents(const std::filesystem::path& path);

/// The floor: bytes written once per iteration, floorBlock at a time, into a new file at path,
/// synced when asked, and removed untimed.
void writeFloor(benchmark::State& state, const std::string& bytes,
                const std::filesystem::path& path, bool synced);

}  // namespace rectmesh::bench
