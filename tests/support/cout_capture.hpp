#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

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

/// The offsets just past each line end of text: where a writer that flushes every line end
/// flushes, and nowhere else.
inline std::vector<std::size_t> lineEnds(std::string_view text) {
  std::vector<std::size_t> ends;
  for (std::size_t at = text.find('\n'); at != std::string_view::npos;
       at = text.find('\n', at + 1)) {
    ends.push_back(at + 1);
  }
  return ends;
}

/// Sends std::cout to a string for the capture's lifetime, noting where the stream was flushed.
class CoutCapture {
 public:
  CoutCapture() : saved(std::cout.rdbuf(&buffer)) {}
  ~CoutCapture() { std::cout.rdbuf(saved); }
  CoutCapture(const CoutCapture&) = delete;
  CoutCapture(CoutCapture&&) = delete;
  CoutCapture& operator=(const CoutCapture&) = delete;
  CoutCapture& operator=(CoutCapture&&) = delete;

  /// What was written since the capture began or since the last take, and starts afresh.
  std::string take() {
    std::string text = buffer.str();
    buffer.str({});
    buffer.flushes.clear();
    return text;
  }

  /// What was written since the capture began or since the last take.
  [[nodiscard]] std::string text() const { return buffer.str(); }

  /// The offsets into text() at which std::cout was flushed, in order.
  [[nodiscard]] const std::vector<std::size_t>& flushes() const { return buffer.flushes; }

 private:
  struct FlushNotingBuffer : std::stringbuf {
    std::vector<std::size_t> flushes;

   protected:
    int sync() override {
      flushes.push_back(str().size());
      return std::stringbuf::sync();
    }
  };

  FlushNotingBuffer buffer;
  std::streambuf* saved;
};

/// A test (or, with Base = ::testing::TestWithParam<P>, a parameterised test) whose std::cout goes
/// to capture from before the test body to after its end, so that no report reaches the console.
template <typename Base = ::testing::Test>
class WithCapturedCout : public Base {
 protected:
  CoutCapture capture;
};

}  // namespace rectmesh::test
