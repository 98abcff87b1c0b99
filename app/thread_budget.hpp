#pragma once

#include <cstdint>

#include <optional>
#include <rectmesh/io/mesh_format.hpp>

namespace rectmesh::grid {

/// What each worker thread takes of the address space before it formats a byte: its stack, and
/// the heap arena the C library reserves for a thread that allocates.
struct ThreadReservation {
  std::uint64_t stack = 0;
  std::uint64_t arena = 0;
};

/// The threads to run by default: cores, but no more than fit in half of the address space that
/// room leaves (the other half for the blocks they format and the rest of the run), and at
/// least 1, the caller's own. An empty room is an address space without limit.
unsigned threadsWithin(unsigned cores, std::optional<std::uint64_t> room,
                       ThreadReservation reservation) noexcept;

/// The address space this process may still map under its RLIMIT_AS, or empty when that limit
/// is infinite; 0 when already past it.
std::optional<std::uint64_t> addressSpaceRoom() noexcept;

/// What a thread started by this process reserves: a stack of RLIMIT_STACK's size (32 MiB when
/// that is infinite, as glibc does), and a 64 MiB malloc arena.
ThreadReservation threadReservation() noexcept;

/// The machine's cores (1 when it does not say), as many as the address space has room for.
unsigned defaultThreads() noexcept;

/// The threads that format a file by default, of budget (defaultThreads()'s): all of them for
/// text, whose formatting is the work; for a file whose bytes the kernel's copy into it bounds (a
/// binary format's, one thread's write calls), two: the writer, and one worker that formats the
/// blocks after the one being written, which is what overlaps the two. More only add wake-ups
/// and blocks in memory there, and on a loaded machine lose to the one thread they share the
/// cores with; a block their worker has not started is the writer's to format anyway.
unsigned fileThreads(unsigned budget, bool copyBound) noexcept;

/// Whether fileThreads takes a file of format as bound by the kernel's copy: a binary file
/// (written with --binary, or HDF5's, which has no text form), not one of a piece set's (which
/// share the budget among them).
[[nodiscard]] bool copyBound(io::Format format, bool binary, bool piece) noexcept;

}  // namespace rectmesh::grid
