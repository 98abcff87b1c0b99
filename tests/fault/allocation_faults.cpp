// Replaces every form of the global operator new and operator delete for the fault-injection test
// program, so that each allocation the code under test makes can be counted and made to fail.

#include "allocation_faults.hpp"

#include <cstdlib>
#include <new>

namespace rectmesh::test {

namespace {

// One thread runs the tests; plain counters are enough.
struct FaultPlan {
  bool armed = false;
  FaultMode mode = FaultMode::Transient;
  std::size_t failAt = 0;
  std::size_t allocations = 0;
  bool injected = false;
  long live = 0;
};

FaultPlan plan;

bool shouldFail() noexcept {
  if (!plan.armed) {
    return false;
  }
  ++plan.allocations;
  const bool fail = plan.mode == FaultMode::Persistent ? plan.allocations >= plan.failAt
                                                       : plan.allocations == plan.failAt;
  plan.injected = plan.injected || fail;
  return fail;
}

void* tryAllocate(std::size_t size, std::size_t alignment) noexcept {
  if (shouldFail()) {
    return nullptr;
  }
  const std::size_t bytes = size == 0 ? 1 : size;
  void* block = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    block = std::malloc(bytes);  // NOLINT(cppcoreguidelines-no-malloc)
  } else {
    const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
    block = std::aligned_alloc(alignment, rounded);
  }
  if (block != nullptr) {
    ++plan.live;
  }
  return block;
}

void* allocate(std::size_t size, std::size_t alignment) {
  void* block = tryAllocate(size, alignment);
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  return block;
}

void release(void* block) noexcept {
  if (block != nullptr) {
    --plan.live;
    std::free(block);  // NOLINT(cppcoreguidelines-no-malloc)
  }
}

constexpr std::size_t plain = alignof(std::max_align_t);

}  // namespace

long liveBlocks() noexcept { return plan.live; }

ArmedFaults::ArmedFaults(std::size_t failAt, FaultMode mode) noexcept {
  plan.armed = true;
  plan.mode = mode;
  plan.failAt = failAt;
  plan.allocations = 0;
  plan.injected = false;
}

ArmedFaults::~ArmedFaults() { plan.armed = false; }

// Asked through the guard, so that they are only read while a plan is armed.
// NOLINTNEXTLINE(readability-convert-member-functions-to-static)
std::size_t ArmedFaults::allocations() const noexcept { return plan.allocations; }

// NOLINTNEXTLINE(readability-convert-member-functions-to-static)
bool ArmedFaults::injected() const noexcept { return plan.injected; }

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

void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t /*size*/) noexcept { release(block); }
void operator delete[](void* block, std::size_t /*size*/) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t& /*tag*/) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t& /*tag*/) noexcept { release(block); }
void operator delete(void* block, std::align_val_t /*alignment*/) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t /*alignment*/) noexcept { release(block); }
void operator delete(void* block, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
  release(block);
}
void operator delete[](void* block, std::size_t /*size*/, std::align_val_t /*alignment*/) noexcept {
  release(block);
}
void operator delete(void* block, std::align_val_t /*alignment*/,
                     const std::nothrow_t& /*tag*/) noexcept {
  release(block);
}
void operator delete[](void* block, std::align_val_t /*alignment*/,
                       const std::nothrow_t& /*tag*/) noexcept {
  release(block);
}
// NOLINTEND(cert-dcl54-cpp,misc-new-delete-overloads,readability-inconsistent-declaration-parameter-name)
