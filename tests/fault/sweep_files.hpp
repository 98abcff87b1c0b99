#pragma once

// Files the allocation sweep's operations write, and accounts of them that tell two apart
// without printing them.

#include <filesystem>
#include <string>
#include <string_view>

namespace rectmesh::test {

/// A folder of the sweep's own, made at first use and removed with everything in it at exit.
[[nodiscard]] const std::filesystem::path& sweepFolder();

/// The bytes of the file at path; empty when there is none.
[[nodiscard]] std::string contentOf(const std::filesystem::path& path);

/// The size and a 64-bit FNV-1a digest of bytes.
[[nodiscard]] std::string account(std::string_view bytes);

/// Each entry of folder by name, with its account, a line each: a temporary left behind shows as
/// a name.
[[nodiscard]] std::string folderAccount(const std::filesystem::path& folder);

/// A descriptor, closed on scope exit.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) noexcept : fd(descriptor) {}
  ~Descriptor();
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&&) = delete;
  Descriptor& operator=(Descriptor&&) = delete;
  [[nodiscard]] int get() const noexcept { return fd; }

 private:
  int fd;
};

}  // namespace rectmesh::test
