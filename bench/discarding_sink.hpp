#pragma once

#include <cstdint>
#include <span>

#include <rectmesh/io/block_sink.hpp>

namespace rectmesh::bench {

/// Takes every block and keeps only the count of its bytes: a file written nowhere, for measuring
/// the making of a file without any device's speed (and, in the tests, for a write that must
/// not reach its sink).
class DiscardingSink final : public io::BlockSink {
 public:
  /// Counts block's bytes.
  void write(std::span<const char> block) noexcept override { count += block.size(); }

  /// Does nothing: there is nothing to complete.
  void finish() noexcept override {}

  /// Bytes taken so far.
  [[nodiscard]] std::uint64_t bytes() const noexcept { return count; }

 private:
  std::uint64_t count = 0;
};

}  // namespace rectmesh::bench
