#include "mesh_arrays.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <exception>
#include <new>
#include <span>
#include <system_error>
#include <thread>
#include <variant>

#include <rectmesh/elements/cell_type.hpp>
#include <rectmesh/elements/point.hpp>
#include <rectmesh/mesh/boundary_sets.hpp>

namespace rectmesh::python {

namespace {

static_assert(sizeof(Point3) == 3 * sizeof(double), "numpy reads a Point3 as three doubles");

// Below this many items a range is not worth a thread of its own.
constexpr std::int64_t smallestSlice = 1 << 16;
// The huge page of x86-64 and of most other 64-bit systems.
constexpr std::size_t hugePage = std::size_t{2} << 20U;
// Elements whose nodes are made and shifted to 0-based while they are in the cache.
constexpr std::int64_t elementBlock = 4096;

// Storage for count objects of T, not initialised: each is written before it is read. T is an
// implicit-lifetime type, so the allocation creates its objects.
// A size no address space holds is refused as memory it has not.
template <typename T>
ArrayStorage allocated(std::int64_t count) {
  std::size_t bytes = 0;
  if (count < 0 || __builtin_mul_overflow(static_cast<std::size_t>(count), sizeof(T), &bytes)) {
    throw std::bad_alloc();
  }
  if (bytes < 4 * hugePage) {
    return ArrayStorage(::operator new(bytes));
  }
  ArrayStorage storage(::operator new (bytes, std::align_val_t{hugePage}), ArrayDeleter{true});
  // Only advice: without huge pages the memory is the same, its first touch slower.
  static_cast<void>(::madvise(storage.get(), bytes / hugePage * hugePage, MADV_HUGEPAGE));
  return storage;
}

// Runs work(first, count) over the items 0 .. total - 1, cut into as many contiguous slices as
// threads allows (none smaller than smallestSlice), each on a thread of its own and the first on
// the caller's; a slice whose thread cannot be started is done by the caller too. Once every
// slice has ended, the first slice's failure is rethrown.
template <typename Work>
void inSlices(std::int64_t total, unsigned threads, const Work& work) {
  const std::int64_t slices =
      std::clamp<std::int64_t>(total / smallestSlice, 1, std::max<std::int64_t>(threads, 1));
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(slices));
  const auto run = [&](std::int64_t slice) noexcept {
    const std::int64_t first = total * slice / slices;
    const std::int64_t last = total * (slice + 1) / slices;
    try {
      work(first, last - first);
    } catch (...) {
      failures[static_cast<std::size_t>(slice)] = std::current_exception();
    }
  };
  {
    std::vector<std::jthread> workers;
    workers.reserve(static_cast<std::size_t>(slices - 1));
    for (std::int64_t slice = 1; slice < slices; ++slice) {
      try {
        workers.emplace_back(run, slice);
      } catch (const std::system_error&) {
        run(slice);
      }
    }
    run(0);
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) {
      std::rethrow_exception(failure);
    }
  }
}

}  // namespace

void ArrayDeleter::operator()(void* memory) const noexcept { releaseArray(memory, huge); }

void releaseArray(void* memory, bool huge) noexcept {
  if (huge) {
    ::operator delete (memory, std::align_val_t{hugePage});
  } else {
    ::operator delete(memory);
  }
}

std::int64_t nodeCount(const AnyMesh& mesh) {
  return std::visit([](const auto& described) { return described.nodeCount(); }, mesh);
}

std::int64_t elementCount(const AnyMesh& mesh) {
  return std::visit([](const auto& described) { return described.elementCount(); }, mesh);
}

std::size_t nodesPerElement(const AnyMesh& mesh) {
  return std::visit([](const auto& described) { return cellInfo(described.cellType()).nodes; },
                    mesh);
}

ArrayStorage nodePoints(const AnyMesh& mesh, unsigned threads) {
  const std::int64_t nodes = nodeCount(mesh);
  ArrayStorage storage = allocated<Point3>(nodes);
  auto* const points = static_cast<Point3*>(storage.get());
  std::visit(
      [&](const auto& described) {
        inSlices(nodes, threads, [&](std::int64_t first, std::int64_t count) {
          described.nodePositions(first + 1,
                                  std::span(points + first, static_cast<std::size_t>(count)));
        });
      },
      mesh);
  return storage;
}

ArrayStorage elementCells(const AnyMesh& mesh, unsigned threads) {
  const std::int64_t elements = elementCount(mesh);
  const auto corners = static_cast<std::int64_t>(nodesPerElement(mesh));
  std::int64_t values = 0;
  if (__builtin_mul_overflow(elements, corners, &values)) {
    throw std::bad_alloc();
  }
  ArrayStorage storage = allocated<GlobalNumber>(values);
  auto* const cells = static_cast<GlobalNumber*>(storage.get());
  std::visit(
      [&](const auto& described) {
        inSlices(elements, threads, [&](std::int64_t first, std::int64_t count) {
          for (std::int64_t at = first; at < first + count; at += elementBlock) {
            const std::int64_t block = std::min(elementBlock, first + count - at);
            const std::span out(cells + at * corners, static_cast<std::size_t>(block * corners));
            described.elementNodes(at + 1, out);
            for (GlobalNumber& node : out) {
              --node;
            }
          }
        });
      },
      mesh);
  return storage;
}

std::vector<SideArray> sideArrays(const AnyMesh& mesh) {
  return std::visit(
      [](const auto& described) {
        using Mesh = std::decay_t<decltype(described)>;
        const std::size_t faceNodes = cellInfo(described.cellType()).faceNodeCount;
        std::vector<SideArray> sides;
        for (const Side side : sidesOf(static_cast<int>(Mesh::dimension))) {
          std::vector<SideFace> faces(static_cast<std::size_t>(described.sideFaceCount(side)));
          described.sideFaces(side, 0, faces);
          SideArray array{sideName(side), {}};
          array.faces.reserve(faces.size() * faceNodes);
          for (const SideFace& face : faces) {
            for (std::size_t node = 0; node < faceNodes; ++node) {
              array.faces.push_back(face.nodes.at(node) - 1);
            }
          }
          sides.push_back(std::move(array));
        }
        return sides;
      },
      mesh);
}

}  // namespace rectmesh::python
