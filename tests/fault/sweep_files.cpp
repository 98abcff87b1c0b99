/*
 * Gives the sweep's operations one temporary folder and reduces what they leave in it to short
 * text that can be compared. folderAccount reads each entry through contentOf and condenses it
 * with account, so two runs agree when names, sizes and digests do. The first sweepFolder call
 * makes the folder and later calls share it.
 */
#include "sweep_files.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace rectmesh::test {

namespace fs = std::filesystem;

namespace {

class ScratchFolder {
 public:
  ScratchFolder() {
    // mkdtemp overwrites the X's in place, so it needs a writable buffer, which holds the real
    // name only after success.
    std::string pattern = (fs::temp_directory_path() / "rectmesh-sweep-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "creating " + pattern);
    }
    root = pattern;
  }
  ~ScratchFolder() {
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ScratchFolder(ScratchFolder&&) = delete;
  ScratchFolder& operator=(ScratchFolder&&) = delete;

  [[nodiscard]] const fs::path& path() const noexcept { return root; }

 private:
  fs::path root;
};

}  // namespace

const fs::path& sweepFolder() {
  static const ScratchFolder folder;
  return folder.path();
}

std::string contentOf(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string account(std::string_view bytes) {
  std::uint64_t digest = 14695981039346656037U;
  for (const char c : bytes) {
    // Without the cast a negative char would sign-extend and flip the digest's upper bits too.
    digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211U;
  }
  return std::to_string(bytes.size()) + " bytes, digest " + std::to_string(digest);
}

std::string folderAccount(const fs::path& folder) {
  std::vector<std::string> lines;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    lines.push_back(entry.path().filename().string() + ": " + account(contentOf(entry.path())));
  }
  // directory_iterator promises no order, so sorting keeps equal folders' accounts equal.
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\n";
  }
  return text;
}

Descriptor::~Descriptor() {
  if (fd >= 0) {
    ::close(fd);
  }
}

}  // namespace rectmesh::test
