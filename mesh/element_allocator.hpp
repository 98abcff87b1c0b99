#pragma once

#include <memory>

namespace rectmesh {

/// std::allocator, but destroying elements with a call qualified by their own type.
///
/// Element types may be polymorphic without a virtual destructor, by design: they are only ever
/// destroyed as their own type. An unqualified destructor call through a pointer to such a type
/// makes clang warn (-Wdelete-non-abstract-non-virtual-dtor) in every build that instantiates the
/// container, a user's included; the qualified call is the same destruction, stated as meant.
template <typename T>
struct ElementAllocator : std::allocator<T> {
  using value_type = T;

  ElementAllocator() noexcept = default;
  template <typename U>
  // NOLINTNEXTLINE(google-explicit-constructor): containers convert rebound allocators implicitly
  ElementAllocator(const ElementAllocator<U>& /*other*/) noexcept {}

  template <typename U>
  struct rebind {  // NOLINT(readability-identifier-naming): the allocator protocol's name
    using other = ElementAllocator<U>;
  };

  template <typename U>
  void destroy(U* element) noexcept {
    element->U::~U();
  }
};

template <typename T, typename U>
bool operator==(const ElementAllocator<T>& /*left*/,
                const ElementAllocator<U>& /*right*/) noexcept {
  return true;
}

/// Releases a heap element as its own type: the qualified destruction of ElementAllocator, then
/// the storage.
struct ElementDeleter {
  template <typename T>
  void operator()(T* element) const noexcept {
    ElementAllocator<T> allocator;
    allocator.destroy(element);
    allocator.deallocate(element, 1);
  }
};

/// A heap element of its own type, released through ElementDeleter.
template <typename T>
using ElementPtr = std::unique_ptr<T, ElementDeleter>;

/// A new value-initialised T on the heap; its storage is given back if the construction throws.
template <typename T>
ElementPtr<T> makeElement() {
  ElementAllocator<T> allocator;
  T* storage = allocator.allocate(1);
  try {
    return ElementPtr<T>(std::construct_at(storage));
  } catch (...) {
    allocator.deallocate(storage, 1);
    throw;
  }
}

}  // namespace rectmesh
