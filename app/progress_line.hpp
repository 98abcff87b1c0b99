#pragma once

#include <string>

#include <rectmesh/io/write_mesh.hpp>

namespace rectmesh::grid {

/// A line on a terminal that shows how far the writing of each output is, redrawn in place.
class ProgressLine {
 public:
  /// Draws on fd, which the line does not own.
  explicit ProgressLine(int descriptor) noexcept : fd(descriptor) {}

  /// A callback that redraws "rectmesh-grid: writing NAME  NN%" whenever the percentage changes.
  [[nodiscard]] io::Progress forOutput(const std::string& name);

  /// Erases the line, leaving the cursor where it began.
  void clear() const;

 private:
  void draw(const std::string& text) const;

  int fd;
};

}  // namespace rectmesh::grid
