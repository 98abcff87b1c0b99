/*
 * Turns the text of command-line values into numbers, refusing with BadValue whatever does not
 * parse in full. Both parsers rely on std::from_chars, which ignores the locale and skips no
 * leading spaces, and compare where it stopped with the end of the text. They share no state.
 */
#include "argument_values.hpp"
#include "option_words.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

namespace rectmesh::grid {

std::int64_t wholeNumber(std::string_view text) {
  std::int64_t value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Tested before the stop position, so twenty nines followed by "x" is told as out of range.
  if (error == std::errc::result_out_of_range) {
    throw BadValue(inQuotes(text) + " is out of range");
  }
  // "12x" and "1.5" parse as 12 and 1 without an error; only stop != end refuses them.
  if (text.empty() || error != std::errc() || stop != end) {
    throw BadValue(inQuotes(text) + " is not a whole decimal number");
  }
  return value;
}

std::vector<double> finiteNumbers(std::string_view text) {
  std::vector<double> values;
  std::string_view rest = text;
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view item = rest.substr(0, comma);
    double value = 0.0;
    const char* const end = item.data() + item.size();
    // from_chars takes no leading '+', which users do type; "+-1" stays refused.
    const bool plus = item.starts_with('+') && !item.substr(1).starts_with('-');
    const char* const begin = plus ? item.data() + 1 : item.data();
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error == std::errc::result_out_of_range) {
      throw BadValue(inQuotes(item) + " is out of range");
    }
    // Empty text and a trailing comma both end up here: "1," leaves an empty last item. So a
    // returned list has at least one number.
    if (item.empty() || error != std::errc() || stop != end) {
      throw BadValue(inQuotes(item) + " is not a number");
    }
    // from_chars accepts "inf" and "nan" without an error.
    if (!std::isfinite(value)) {
      throw BadValue(inQuotes(item) + " is not a finite number");
    }
    values.push_back(value);
    if (comma == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(comma + 1);
  }
  return values;
}

std::string countMismatch(std::string_view text, const std::vector<double>& numbers,
                          std::size_t count) {
  return inQuotes(text) + " has " + std::to_string(numbers.size()) +
         (numbers.size() == 1 ? " number" : " numbers") + ", not " + std::to_string(count);
}

}  // namespace rectmesh::grid
