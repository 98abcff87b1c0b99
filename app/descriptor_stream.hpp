#pragma once

#include <cstddef>
#include <streambuf>
#include <vector>

namespace rectmesh::grid {

/// A buffered stream buffer writing to a file descriptor it does not own, which keeps the errno
/// of the first failed write so that the failure can be reported with its reason.
class DescriptorStreamBuffer : public std::streambuf {
 public:
  explicit DescriptorStreamBuffer(int descriptor);
  DescriptorStreamBuffer(const DescriptorStreamBuffer&) = delete;
  DescriptorStreamBuffer& operator=(const DescriptorStreamBuffer&) = delete;
  DescriptorStreamBuffer(DescriptorStreamBuffer&&) = delete;
  DescriptorStreamBuffer& operator=(DescriptorStreamBuffer&&) = delete;
  ~DescriptorStreamBuffer() override = default;

  /// The errno of the first write that failed; 0 while every write has succeeded.
  [[nodiscard]] int error() const noexcept { return failure; }

 protected:
  int_type overflow(int_type character) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  bool writeAll(const char* text, std::size_t count);
  bool drain();

  int fd;
  int failure = 0;
  std::vector<char> buffer;
};

}  // namespace rectmesh::grid
