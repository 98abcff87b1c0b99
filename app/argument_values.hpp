#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rectmesh::grid {

/// A command-line value that was refused; what() says what is wrong with it, without the
/// argument's name, which the caller adds.
class BadValue : public std::exception {
 public:
  explicit BadValue(std::string reason) : text(std::move(reason)) {}
  [[nodiscard]] const char* what() const noexcept override { return text.c_str(); }

 private:
  std::string text;
};

/// The whole decimal number text spells (digits, an optional leading minus), as 64 bits so that
/// the caller can say how a too large or negative value is wrong. Throws BadValue for anything
/// else, and for a number beyond 64 bits.
[[nodiscard]] std::int64_t wholeNumber(std::string_view text);

/// The comma-separated finite decimal numbers of text, however many. Throws BadValue for an
/// empty item, text that is not a number, infinity, NaN or a value beyond double's range.
[[nodiscard]] std::vector<double> finiteNumbers(std::string_view text);

/// What is wrong with text of numbers.size() numbers where count are wanted: "'1,2' has 2
/// numbers, not 4".
[[nodiscard]] std::string countMismatch(std::string_view text, const std::vector<double>& numbers,
                                        std::size_t count);

}  // namespace rectmesh::grid
