#pragma once

#include <cstddef>
#include <iostream>
#include <sstream>
#include <string>

namespace rectmesh::test {

/// One element's report on destruction.
inline constexpr const char* SizeReport = "Nodes size0\nPoints size0\n";

/// count size reports, one after the other.
inline std::string sizeReports(std::size_t count) {
  std::string text;
  for (std::size_t report = 0; report < count; ++report) {
    text += SizeReport;
  }
  return text;
}

/// Sends std::cout to a string for the capture's lifetime.
class CoutCapture {
 public:
  CoutCapture() : saved(std::cout.rdbuf(buffer.rdbuf())) {}
  ~CoutCapture() { std::cout.rdbuf(saved); }
  CoutCapture(const CoutCapture&) = delete;
  CoutCapture(CoutCapture&&) = delete;
  CoutCapture& operator=(const CoutCapture&) = delete;
  CoutCapture& operator=(CoutCapture&&) = delete;

  /// What was written since the capture began or since the last take, and starts afresh.
  std::string take() {
    std::string text = buffer.str();
    buffer.str({});
    return text;
  }

 private:
  std::ostringstream buffer;
  std::streambuf* saved;
};

}  // namespace rectmesh::test
