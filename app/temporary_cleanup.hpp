#pragma once

#include <string>

namespace rectmesh::grid {

/// Registers path as a temporary file to remove should SIGINT, SIGTERM or SIGHUP end the
/// program; the program then ends as the signal would have ended it. The first call installs the
/// handlers (leaving a signal that is ignored, as under nohup, ignored). Up to 64 files at once
/// are tracked; returns false for one that is not.
bool trackTemporary(const std::string& path);

/// Forgets path: it has been renamed or removed.
void untrackTemporary(const std::string& path);

}  // namespace rectmesh::grid
