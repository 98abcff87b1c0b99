/*
 * Checks before writing that the planned files fit on their file systems, and words sizes for
 * messages. requireFreeSpace first groups the files by the device of their destination folder,
 * adding up their sizes, and only then compares each total with the free space, so files that fit
 * singly but not together are refused. Its error text comes from sizeFigure, which itself rests on
 * roundedBytes.
 */
#include "output_space.hpp"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <array>
#include <charconv>
#include <cstddef>
#include <string_view>

namespace rectmesh::grid {

namespace {

// The outputs on one file system and what they take together.
struct FileSystem {
  dev_t device = 0;
  std::uint64_t free = 0;
  io::FileSize needed;
  std::vector<std::string> names;
};

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    text += text.empty() ? name : ", " + name;
  }
  return text;
}

}  // namespace

std::string roundedBytes(std::uint64_t bytes) {
  constexpr std::uint64_t thousand = 1000;
  if (bytes < thousand) {
    return std::to_string(bytes) + " bytes";
  }
  constexpr std::array<std::string_view, 6> units{"kB", "MB", "GB", "TB", "PB", "EB"};
  // Tenths of the unit of scale bytes, rounded; a unit up while they reach a thousand units.
  const auto tenthsOf = [bytes](std::uint64_t scale) { return (bytes / (scale / 100) + 5) / 10; };
  std::size_t unit = 0;
  std::uint64_t scale = thousand;
  // Rounding can carry into the next unit: 999950 bytes give 10000 tenths of a kB, so the loop
  // moves on and the result is "1.0 MB", while 999949 bytes stay "999.9 kB". The loop stops at EB,
  // whose scale of 10^18 still fits in 64 bits.
  while (unit + 1 < units.size() && tenthsOf(scale) >= 10 * thousand) {
    scale *= thousand;
    ++unit;
  }
  const std::uint64_t tenths = tenthsOf(scale);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " +
         std::string(units.at(unit));
}

std::string sizeFigure(const io::FileSize& size) {
  std::string text = size.exact ? "" : "at most ";
  text += roundedBytes(size.bytes);
  // Below 1000 roundedBytes already gives the exact count.
  if (size.bytes >= 1000) {
    text += " (" + std::to_string(size.bytes) + " bytes)";
  }
  return text;
}

void requireFreeSpace(const std::vector<PlannedFile>& files) {
  std::vector<FileSystem> systems;
  for (const PlannedFile& file : files) {
    const OutputKind kind = file.destination.kind;
    if (!file.size || kind == OutputKind::StandardOutput || kind == OutputKind::InPlace) {
      continue;
    }
    const std::string folder = folderOf(file.destination.destination);
    struct stat status {};
    struct statvfs space {};
    // A file system that gives no size at all (some network and user-space ones) tells nothing
    // about its room.
    if (::stat(folder.c_str(), &status) != 0 || ::statvfs(folder.c_str(), &space) != 0 ||
        space.f_blocks == 0) {
      continue;
    }
    // Points into systems, so it holds only until the next emplace_back; it is looked up afresh
    // for each file.
    FileSystem* system = nullptr;
    for (FileSystem& each : systems) {
      if (each.device == status.st_dev) {
        system = &each;
      }
    }
    if (system == nullptr) {
      system = &systems.emplace_back();
      system->device = status.st_dev;
      system->free = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
    }
    system->needed += *file.size;
    // Comparing with the last name alone is enough to list a run of files that share one name
    // once.
    if (system->names.empty() || system->names.back() != file.name) {
      system->names.push_back(file.name);
    }
  }
  for (const FileSystem& system : systems) {
    // An exact fit passes.
    if (system.needed.bytes <= system.free) {
      continue;
    }
    const bool one = system.names.size() == 1;
    throw OutputError(joined(system.names), (one ? "needs " : "need ") + sizeFigure(system.needed) +
                                                (one ? ", but its file system has "
                                                     : " together, but their file system has ") +
                                                roundedBytes(system.free) + " free");
  }
}

}  // namespace rectmesh::grid
