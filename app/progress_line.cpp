#include "progress_line.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace rectmesh::grid {

namespace {

// Carriage return and "erase to end of line": the next drawing replaces the last.
constexpr std::string_view eraseLine = "\r\x1b[K";

}  // namespace

io::Progress ProgressLine::forOutput(const std::string& name) {
  return [this, name, shown = -1](std::uint64_t done, std::uint64_t total) mutable {
    const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
    if (percent != shown) {
      shown = percent;
      draw("rectmesh-grid: writing " + name + "  " + std::to_string(percent) + "%");
    }
  };
}

void ProgressLine::clear() const { draw(""); }

void ProgressLine::draw(const std::string& text) const {
  std::string line(eraseLine);
  line += text;
  std::string_view rest = line;
  // A terminal that cannot take the line changes nothing about the run: the progress is lost.
  while (!rest.empty()) {
    const ssize_t written = ::write(fd, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace rectmesh::grid
