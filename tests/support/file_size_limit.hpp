#pragma once

#include <sys/resource.h>

#include <csignal>

namespace rectmesh::test {

// Lowers the file size limit and ignores SIGXFSZ for the scope, so that a write past the limit
// fails with EFBIG instead of ending the process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : previousHandler(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &previousLimit);
    rlimit lowered = previousLimit;
    lowered.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lowered);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  FileSizeLimit(FileSizeLimit&&) = delete;
  FileSizeLimit& operator=(FileSizeLimit&&) = delete;
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previousLimit);
    static_cast<void>(std::signal(SIGXFSZ, previousHandler));
  }

 private:
  void (*previousHandler)(int);
  rlimit previousLimit{};
};

}  // namespace rectmesh::test
