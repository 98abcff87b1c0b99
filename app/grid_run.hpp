#pragma once

#include "grid_options.hpp"

namespace rectmesh::grid {

/// Checks every output, builds and numbers the mesh the options describe, writes every output,
/// puts the files in place and then writes the summary. Returns the exit status: 0; 2 when two
/// outputs are one file; or 1 after a message on standard error naming what failed, with every
/// file as it was (out of memory and a summary that cannot be written included).
[[nodiscard]] int runGrid(const GridOptions& options);

}  // namespace rectmesh::grid
