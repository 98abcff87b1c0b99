// Replaces every form of the global operator new and operator delete for the fault-injection test
// program, so that each allocation the code under test makes can be counted and made to fail.

#include "allocation_faults.hpp"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace rectmesh::test {

namespace {

// The writers under test allocate on their worker threads too, so every count is atomic. Relaxed
// order is enough: the test reads the counts only after the threads it armed for are joined.
struct FaultPlan {
  std::atomic<bool> armed{false};
  std::atomic<FaultMode> mode{FaultMode::Transient};
  std::atomic<std::size_t> failAt{0};
  std::atomic<std::size_t> allocations{0};
  std::atomic<bool> injected{false};
  std::atomic<long> live{0};
  std::atomic<long> mismatched{0};
};

FaultPlan plan;

bool shouldFail() noexcept {
  if (!plan.armed.load(std::memory_order_relaxed)) {
    return false;
  }
  const std::size_t count = plan.allocations.fetch_add(1, std::memory_order_relaxed) + 1;
  const std::size_t failAt = plan.failAt.load(std::memory_order_relaxed);
  const bool fail = plan.mode.load(std::memory_order_relaxed) == FaultMode::Persistent
                        ? count >= failAt
                        : count == failAt;
  if (fail) {
    plan.injected.store(true, std::memory_order_relaxed);
  }
  return fail;
}

// Each block is preceded by a header, one alignment long, whose last bytes hold the size asked
// for, so that a sized release can be checked against it.
std::size_t headerFor(std::size_t alignment) noexcept {
  return std::max(alignment, alignof(std::max_align_t));
}

void* tryAllocate(std::size_t size, std::size_t alignment) noexcept {
  if (shouldFail()) {
    return nullptr;
  }
  const std::size_t header = headerFor(alignment);
  const std::size_t bytes = header + (size == 0 ? 1 : size);
  void* base = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    base = std::malloc(bytes);  // NOLINT(cppcoreguidelines-no-malloc)
  } else {
    base = std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
  }
  if (base == nullptr) {
    return nullptr;
  }
  plan.live.fetch_add(1, std::memory_order_relaxed);
  auto* block = static_cast<unsigned char*>(base) + header;
  std::memcpy(block - sizeof(std::size_t), &size, sizeof(std::size_t));
  return block;
}

void* allocate(std::size_t size, std::size_t alignment) {
  void* block = tryAllocate(size, alignment);
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  return block;
}

// sized is false for the releases that are not told the size.
void release(void* block, std::size_t alignment, bool sized, std::size_t size) noexcept {
  if (block == nullptr) {
    return;
  }
  auto* start = static_cast<unsigned char*>(block);
  std::size_t allocated = 0;
  std::memcpy(&allocated, start - sizeof(std::size_t), sizeof(std::size_t));
  if (sized && size != allocated) {
    plan.mismatched.fetch_add(1, std::memory_order_relaxed);
  }
  plan.live.fetch_sub(1, std::memory_order_relaxed);
  std::free(start - headerFor(alignment));  // NOLINT(cppcoreguidelines-no-malloc)
}

constexpr std::size_t plain = alignof(std::max_align_t);

}  // namespace

long liveBlocks() noexcept { return plan.live.load(std::memory_order_relaxed); }

long mismatchedReleases() noexcept { return plan.mismatched.load(std::memory_order_relaxed); }

// Armed last, once the plan it arms is complete.
ArmedFaults::ArmedFaults(std::size_t failAt, FaultMode mode) noexcept {
  plan.mode.store(mode, std::memory_order_relaxed);
  plan.failAt.store(failAt, std::memory_order_relaxed);
  plan.allocations.store(0, std::memory_order_relaxed);
  plan.injected.store(false, std::memory_order_relaxed);
  plan.armed.store(true, std::memory_order_seq_cst);
}

ArmedFaults::~ArmedFaults() { plan.armed.store(false, std::memory_order_seq_cst); }

// Asked through the guard, so that they are only read while a plan is armed.
// NOLINTNEXTLINE(readability-convert-member-functions-to-static)
std::size_t ArmedFaults::allocations() const noexcept {
  return plan.allocations.load(std::memory_order_relaxed);
}

// NOLINTNEXTLINE(readability-convert-member-functions-to-static)
bool ArmedFaults::injected() const noexcept {
  return plan.injected.load(std::memory_order_relaxed);
}

}  // namespace rectmesh::test

using rectmesh::test::allocate;
using rectmesh::test::plain;
using rectmesh::test::release;
using rectmesh::test::tryAllocate;

// NOLINTBEGIN(cert-dcl54-cpp,misc-new-delete-overloads,readability-inconsistent-declaration-parameter-name)
void* operator new(std::size_t size) { return allocate(size, plain); }
void* operator new[](std::size_t size) { return allocate(size, plain); }
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  return tryAllocate(size, plain);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  return tryAllocate(size, plain);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t& /*tag*/) noexcept {
  return tryAllocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t& /*tag*/) noexcept {
  return tryAllocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept { release(block, plain, false, 0); }
void operator delete[](void* block) noexcept { release(block, plain, false, 0); }
void operator delete(void* block, std::size_t size) noexcept { release(block, plain, true, size); }
void operator delete[](void* block, std::size_t size) noexcept {
  release(block, plain, true, size);
}
void operator delete(void* block, const std::nothrow_t& /*tag*/) noexcept {
  release(block, plain, false, 0);
}
void operator delete[](void* block, const std::nothrow_t& /*tag*/) noexcept {
  release(block, plain, false, 0);
}
void operator delete(void* block, std::align_val_t alignment) noexcept {
  release(block, static_cast<std::size_t>(alignment), false, 0);
}
void operator delete[](void* block, std::align_val_t alignment) noexcept {
  release(block, static_cast<std::size_t>(alignment), false, 0);
}
void operator delete(void* block, std::size_t size, std::align_val_t alignment) noexcept {
  release(block, static_cast<std::size_t>(alignment), true, size);
}
void operator delete[](void* block, std::size_t size, std::align_val_t alignment) noexcept {
  release(block, static_cast<std::size_t>(alignment), true, size);
}
void operator delete(void* block, std::align_val_t alignment,
                     const std::nothrow_t& /*tag*/) noexcept {
  release(block, static_cast<std::size_t>(alignment), false, 0);
}
void operator delete[](void* block, std::align_val_t alignment,
                       const std::nothrow_t& /*tag*/) noexcept {
  release(block, static_cast<std::size_t>(alignment), false, 0);
}
// NOLINTEND(cert-dcl54-cpp,misc-new-delete-overloads,readability-inconsistent-declaration-parameter-name)
