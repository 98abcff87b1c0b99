#pragma once

#include "grid_options.hpp"

namespace rectmesh::grid {

/// Builds and numbers the mesh the options describe, writes every output and the summary, and
/// only then puts the files in place. Returns the exit status: 0, or 1 after a message on
/// standard error naming what failed, with every file as it was (out of memory included).
[[nodiscard]] int runGrid(const GridOptions& options);

}  // namespace rectmesh::grid
