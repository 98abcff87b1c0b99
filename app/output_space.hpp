#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <rectmesh/io/write_mesh.hpp>

#include "output_destinations.hpp"

namespace rectmesh::grid {

/// bytes in decimal units with one decimal ("32.4 GB"), or "512 bytes" below a kilobyte.
[[nodiscard]] std::string roundedBytes(std::uint64_t bytes);

/// What a file takes, as messages and the summary give it: "32.4 GB (32412345678 bytes)", "512
/// bytes", with "at most " before a bound.
[[nodiscard]] std::string sizeFigure(const io::FileSize& size);

/// One file to be written: where, named as messages name its output, and what it will take
/// (nothing when unknown, for a writer that will refuse it anyway).
struct PlannedFile {
  OutputDestination destination;
  std::string name;
  std::optional<io::FileSize> size;
};

/// Throws OutputError, naming the outputs and both figures, when the files on one file system
/// take more than its free space (statvfs's blocks free to users): a file replaced still holds
/// its space until its temporary is put in its place. Standard output and files written in place
/// (devices, pipes) are not counted, nor a folder whose file system cannot be asked or gives no
/// size.
void requireFreeSpace(const std::vector<PlannedFile>& files);

}  // namespace rectmesh::grid
