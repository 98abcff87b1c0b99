#pragma once

#include <cstddef>

namespace rectmesh::test {

/// How an armed fault plan fails allocations.
enum class FaultMode {
  Transient,   ///< only the chosen allocation fails
  Persistent,  ///< the chosen allocation and every one after it fail
};

/// Blocks allocated through the global operator new and not yet released, armed or not.
[[nodiscard]] long liveBlocks() noexcept;

/// Sized releases whose size differs from the one allocated, armed or not, since the start.
[[nodiscard]] long mismatchedReleases() noexcept;

/// While alive, counts the allocations made through the global operator new and fails the
/// failAt-th of them (1-based), on whichever thread asks: a writer's workers count with the
/// thread that armed it. Only the code inside its scope is affected, so the test framework's
/// own allocations neither fail nor count; the threads of the code under test must be joined
/// before it goes.
class ArmedFaults {
 public:
  ArmedFaults(std::size_t failAt, FaultMode mode) noexcept;
  ~ArmedFaults();
  ArmedFaults(const ArmedFaults&) = delete;
  ArmedFaults(ArmedFaults&&) = delete;
  ArmedFaults& operator=(const ArmedFaults&) = delete;
  ArmedFaults& operator=(ArmedFaults&&) = delete;

  /// Allocations asked for since arming, the failed ones included.
  [[nodiscard]] std::size_t allocations() const noexcept;
  /// Whether any allocation has been made to fail since arming.
  [[nodiscard]] bool injected() const noexcept;
};

}  // namespace rectmesh::test
