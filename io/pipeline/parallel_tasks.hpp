#pragma once

// Internal to the library (not installed): independent jobs run side by side, for files written
// whole each on a thread of its own (the pieces of a .pvtu).

#include <cstddef>
#include <functional>

namespace rectmesh::io {

/// Runs task(0) .. task(count - 1), each once, on at most threads std::jthread workers that take
/// them in turn; on the caller's thread alone when threads or count is 1 (none for 0). Tasks run
/// at once must share only what they read.
///
/// A worker the system does not start (std::system_error: a process limit, no room for another
/// stack) is done without: the workers that started take every task, and the caller's thread
/// does when none did.
///
/// Once a task throws, no further task starts; every worker is joined before the function
/// returns or throws, and the exception of the lowest-numbered task that failed is rethrown as it
/// was thrown, the others dropped. A worker whose start fails otherwise (std::bad_alloc) is such
/// a failure too, after the tasks already running end. Throws std::invalid_argument for 0
/// threads.
void runTasks(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task);

}  // namespace rectmesh::io
