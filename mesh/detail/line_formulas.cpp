#include <rectmesh/mesh/detail/line_formulas.hpp>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace rectmesh::detail {

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// A bound of the relative error of one double-double operation: 64 u^2 (u = 2^-53), well above
// the 3 to 15 u^2 of the sum, product and quotient used here, so that the second-order terms and
// the rounding of the bounds themselves stay within it.
constexpr double operationError = 0x1p-100;

// An absolute bound for what underflow may lose in a line's few operations.
constexpr double underflowError = 0x1p-1068;

// A double-double: high + low with |low| at most half an ulp of high.
struct Pair {
  double high;
  double low;
};

Pair twoSum(double left, double right) noexcept {
  const double sum = left + right;
  const double rightPart = sum - left;
  return {sum, (left - (sum - rightPart)) + (right - rightPart)};
}

// Only for |left| >= |right| (or left = 0).
Pair fastTwoSum(double left, double right) noexcept {
  const double sum = left + right;
  return {sum, right - (sum - left)};
}

Pair add(Pair left, Pair right) noexcept {
  const Pair high = twoSum(left.high, right.high);
  const Pair low = twoSum(left.low, right.low);
  Pair sum = fastTwoSum(high.high, high.low + low.high);
  return fastTwoSum(sum.high, sum.low + low.low);
}

Pair multiply(Pair left, Pair right) noexcept {
  const double high = left.high * right.high;
  const double error = std::fma(left.high, right.high, -high);
  return fastTwoSum(high, error + std::fma(left.low, right.high, left.high * right.low));
}

Pair divide(Pair numerator, Pair denominator) noexcept {
  const double high = numerator.high / denominator.high;
  const double product = high * denominator.high;
  const double productError = std::fma(high, denominator.high, -product);
  // numerator.high - product is exact: product lies within a factor 2 of it.
  const double remainder =
      (((numerator.high - product) - productError) + numerator.low) - high * denominator.low;
  return fastTwoSum(high, remainder / denominator.high);
}

// Whether every value within bound of high + low rounds to the same double, and that double.
bool roundsToOneDouble(double high, double low, double bound, double& nearest) noexcept {
  const double up = high + (low + bound);
  const double down = high + (low - bound);
  nearest = up;
  return up == down;
}

// --- Exponents of their own -------------------------------------------------------------------

// Far beyond any axis whose lines stay apart; keeps the exponent sums of a refused one in range.
constexpr std::int64_t exponentLimit = std::int64_t{1} << 52;

std::int64_t sumOfExponents(std::int64_t left, std::int64_t right) noexcept {
  return std::clamp(left + right, -exponentLimit, exponentLimit);
}

int scaleOf(std::int64_t exponent) noexcept {
  return static_cast<int>(std::clamp<std::int64_t>(exponent, -4000, 4000));
}

WideValue widened(Pair value, std::int64_t exponent, double error) noexcept {
  if (value.high == 0.0) {
    return {0.0, 0.0, 0, error};
  }
  int shift = 0;
  const double high = std::frexp(value.high, &shift);
  return {high, std::ldexp(value.low, -shift), sumOfExponents(exponent, shift), error};
}

Pair pairOf(const WideValue& value) noexcept { return {value.high, value.low}; }

Pair narrowed(const WideValue& value) noexcept {
  const int scale = scaleOf(value.exponent);
  return {std::ldexp(value.high, scale), std::ldexp(value.low, scale)};
}

WideValue multiply(const WideValue& left, const WideValue& right) noexcept {
  return widened(multiply(pairOf(left), pairOf(right)),
                 sumOfExponents(left.exponent, right.exponent),
                 left.error + right.error + left.error * right.error + operationError);
}

WideValue divide(const WideValue& numerator, const WideValue& denominator) noexcept {
  return widened(
      divide(pairOf(numerator), pairOf(denominator)),
      sumOfExponents(numerator.exponent, -denominator.exponent),
      (numerator.error + denominator.error) * (1.0 + 2.0 * denominator.error) + operationError);
}

// Only for terms of one sign, so that the sum's relative error is at most the larger one's.
WideValue addSameSign(const WideValue& left, const WideValue& right) noexcept {
  if (right.high == 0.0) {
    return left;
  }
  if (left.high == 0.0) {
    return right;
  }
  const WideValue& larger = left.exponent >= right.exponent ? left : right;
  const WideValue& smaller = left.exponent >= right.exponent ? right : left;
  const int scale = scaleOf(smaller.exponent - larger.exponent);
  const Pair shifted{std::ldexp(smaller.high, scale), std::ldexp(smaller.low, scale)};
  return widened(add(pairOf(larger), shifted), larger.exponent,
                 std::max(left.error, right.error) + operationError);
}

// The same operations on plain double-doubles, for values well inside double's range.
PlainValue multiply(const PlainValue& left, const PlainValue& right) noexcept {
  const Pair value = multiply(Pair{left.high, left.low}, Pair{right.high, right.low});
  return {value.high, value.low,
          left.error + right.error + left.error * right.error + operationError};
}

PlainValue divide(const PlainValue& numerator, const PlainValue& denominator) noexcept {
  const Pair value =
      divide(Pair{numerator.high, numerator.low}, Pair{denominator.high, denominator.low});
  return {value.high, value.low,
          (numerator.error + denominator.error) * (1.0 + 2.0 * denominator.error) + operationError};
}

PlainValue addSameSign(const PlainValue& left, const PlainValue& right) noexcept {
  const Pair value = add(Pair{left.high, left.low}, Pair{right.high, right.low});
  return {value.high, value.low, std::max(left.error, right.error) + operationError};
}

template <typename Value>
using Power = GradedLineFormula::Power<Value>;

// g^(a + b) and g^(a + b) - 1 = (g^a - 1) + (g^b - 1) g^a: both terms of the sign of g - 1, so
// that the sum keeps its relative precision even for a grading near 1.
template <typename Value>
Power<Value> combined(const Power<Value>& left, const Power<Value>& right) noexcept {
  return {multiply(left.power, right.power),
          addSameSign(left.excess, multiply(right.excess, left.power))};
}

constexpr unsigned digitBits = 8;
constexpr std::int64_t digits = (std::int64_t{1} << digitBits) - 1;  // nonzero digits a level

// g^k - 1 from a table of powers by digits.
template <typename Value>
Value excessAt(const std::vector<Power<Value>>& powers, std::int64_t k) noexcept {
  auto rest = static_cast<std::uint64_t>(k);
  std::size_t level = 0;
  bool started = false;
  Power<Value> sum{};
  for (; rest != 0; rest >>= digitBits, ++level) {
    const auto digit = static_cast<std::size_t>(rest & digits);
    if (digit == 0) {
      continue;
    }
    const Power<Value>& entry = powers[level * digits + digit - 1];
    sum = started ? combined(sum, entry) : entry;
    started = true;
  }
  return sum.excess;
}

PlainValue plainOf(const WideValue& value) noexcept {
  const Pair narrow = narrowed(value);
  return {narrow.high, narrow.low, value.error};
}

// --- Exact arithmetic, for the lines the bounds leave undecided ------------------------------

// Enough for the widest number an exact check forms with g^n - 1 of exactGradedBits bits: two
// products of about 2^1100 by 2^4096, aligned over both their exponents.
constexpr std::size_t limbCapacity = 352;

struct Magnitude {
  std::array<std::uint32_t, limbCapacity> limbs{};
  std::size_t size = 0;  // no leading zero limb
};

void require(bool holds) noexcept {
  if (!holds) {
    std::abort();  // out of the capacity proven above: a fault in this file
  }
}

void trim(Magnitude& value) noexcept {
  while (value.size > 0 && value.limbs.at(value.size - 1) == 0) {
    --value.size;
  }
}

Magnitude magnitudeOf(std::uint64_t value) noexcept {
  Magnitude result;
  result.limbs[0] = static_cast<std::uint32_t>(value);
  result.limbs[1] = static_cast<std::uint32_t>(value >> 32U);
  result.size = 2;
  trim(result);
  return result;
}

int compare(const Magnitude& left, const Magnitude& right) noexcept {
  if (left.size != right.size) {
    return left.size < right.size ? -1 : 1;
  }
  for (std::size_t index = left.size; index-- > 0;) {
    if (left.limbs.at(index) != right.limbs.at(index)) {
      return left.limbs.at(index) < right.limbs.at(index) ? -1 : 1;
    }
  }
  return 0;
}

Magnitude sum(const Magnitude& left, const Magnitude& right) noexcept {
  Magnitude result;
  const std::size_t size = std::max(left.size, right.size);
  require(size < limbCapacity);
  std::uint64_t carry = 0;
  for (std::size_t index = 0; index < size; ++index) {
    carry += static_cast<std::uint64_t>(index < left.size ? left.limbs.at(index) : 0U) +
             (index < right.size ? right.limbs.at(index) : 0U);
    result.limbs.at(index) = static_cast<std::uint32_t>(carry);
    carry >>= 32U;
  }
  result.limbs.at(size) = static_cast<std::uint32_t>(carry);
  result.size = size + 1;
  trim(result);
  return result;
}

// larger - smaller, for larger >= smaller.
Magnitude difference(const Magnitude& larger, const Magnitude& smaller) noexcept {
  Magnitude result;
  std::int64_t borrow = 0;
  for (std::size_t index = 0; index < larger.size; ++index) {
    std::int64_t digit = static_cast<std::int64_t>(larger.limbs.at(index)) - borrow -
                         (index < smaller.size ? smaller.limbs.at(index) : 0U);
    borrow = digit < 0 ? 1 : 0;
    digit += borrow << 32U;
    result.limbs.at(index) = static_cast<std::uint32_t>(digit);
  }
  result.size = larger.size;
  trim(result);
  return result;
}

Magnitude product(const Magnitude& left, const Magnitude& right) noexcept {
  Magnitude result;
  if (left.size == 0 || right.size == 0) {
    return result;
  }
  require(left.size + right.size <= limbCapacity);
  for (std::size_t i = 0; i < left.size; ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < right.size; ++j) {
      carry +=
          static_cast<std::uint64_t>(left.limbs.at(i)) * right.limbs.at(j) + result.limbs.at(i + j);
      result.limbs.at(i + j) = static_cast<std::uint32_t>(carry);
      carry >>= 32U;
    }
    result.limbs.at(i + right.size) = static_cast<std::uint32_t>(carry);
  }
  result.size = left.size + right.size;
  trim(result);
  return result;
}

Magnitude shiftedLeft(const Magnitude& value, std::int64_t bits) noexcept {
  Magnitude result;
  if (value.size == 0) {
    return result;
  }
  const auto whole = static_cast<std::size_t>(bits / 32);
  const auto part = static_cast<unsigned>(bits % 32);
  require(value.size + whole + 1 <= limbCapacity);
  for (std::size_t index = 0; index < value.size; ++index) {
    const std::uint64_t moved = static_cast<std::uint64_t>(value.limbs.at(index)) << part;
    result.limbs.at(index + whole) |= static_cast<std::uint32_t>(moved);
    result.limbs.at(index + whole + 1) |= static_cast<std::uint32_t>(moved >> 32U);
  }
  result.size = value.size + whole + 1;
  trim(result);
  return result;
}

// ±magnitude × 2^exponent.
struct Exact {
  Magnitude magnitude;
  bool negative = false;
  std::int64_t exponent = 0;
};

Exact exactOf(double value) noexcept {
  Exact result;
  if (value == 0.0) {
    return result;
  }
  int exponent = 0;
  const double fraction = std::frexp(std::abs(value), &exponent);
  auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
  const int zeros = std::countr_zero(mantissa);
  mantissa >>= static_cast<unsigned>(zeros);
  result.magnitude = magnitudeOf(mantissa);
  result.negative = value < 0.0;
  result.exponent = exponent - 53 + zeros;
  return result;
}

Exact exactOf(std::int64_t value) noexcept {
  Exact result;
  result.magnitude = magnitudeOf(value < 0 ? 0U - static_cast<std::uint64_t>(value)
                                           : static_cast<std::uint64_t>(value));
  result.negative = value < 0;
  return result;
}

Exact negated(Exact value) noexcept {
  value.negative = !value.negative;
  return value;
}

Exact sum(const Exact& left, const Exact& right) noexcept {
  if (left.magnitude.size == 0) {
    return right;
  }
  if (right.magnitude.size == 0) {
    return left;
  }
  const std::int64_t exponent = std::min(left.exponent, right.exponent);
  const Magnitude leftPart = shiftedLeft(left.magnitude, left.exponent - exponent);
  const Magnitude rightPart = shiftedLeft(right.magnitude, right.exponent - exponent);
  Exact result;
  result.exponent = exponent;
  if (left.negative == right.negative) {
    result.magnitude = sum(leftPart, rightPart);
    result.negative = left.negative;
  } else if (compare(leftPart, rightPart) >= 0) {
    result.magnitude = difference(leftPart, rightPart);
    result.negative = left.negative;
  } else {
    result.magnitude = difference(rightPart, leftPart);
    result.negative = right.negative;
  }
  return result;
}

Exact product(const Exact& left, const Exact& right) noexcept {
  Exact result;
  result.magnitude = product(left.magnitude, right.magnitude);
  result.negative = left.negative != right.negative;
  result.exponent = left.exponent + right.exponent;
  return result;
}

Exact power(const Exact& base, std::int64_t exponent) noexcept {
  Exact result = exactOf(std::int64_t{1});
  Exact square = base;
  while (exponent > 0) {
    if ((exponent & 1) != 0) {
      result = product(result, square);
    }
    exponent >>= 1;
    if (exponent > 0) {
      square = product(square, square);
    }
  }
  return result;
}

int signOf(const Exact& value) noexcept {
  if (value.magnitude.size == 0) {
    return 0;
  }
  return value.negative ? -1 : 1;
}

// Halfway between two doubles, exactly.
Exact midpoint(double lower, double upper) noexcept {
  Exact result = sum(exactOf(lower), exactOf(upper));
  result.exponent -= 1;
  return result;
}

bool oddMantissa(double value) noexcept { return (std::bit_cast<std::uint64_t>(value) & 1U) != 0; }

// The double nearest a value, from a candidate a few doubles off at most: sideOf(point) tells
// whether the value is below (-1), at (0) or above (1) a point halfway between two doubles. Ties
// go to the double with an even mantissa.
template <typename Side>
double nearestDouble(double candidate, Side sideOf) noexcept {
  double nearest = candidate;
  for (;;) {
    const double above = std::nextafter(nearest, infinity);
    if (std::isfinite(above)) {
      const int side = sideOf(midpoint(nearest, above));
      if (side > 0 || (side == 0 && oddMantissa(nearest))) {
        nearest = above;
        continue;
      }
    }
    const double below = std::nextafter(nearest, -infinity);
    if (std::isfinite(below)) {
      const int side = sideOf(midpoint(below, nearest));
      if (side < 0 || (side == 0 && oddMantissa(nearest))) {
        nearest = below;
        continue;
      }
    }
    return nearest;
  }
}

// The numerator bits of g^n - 1 in lowest terms, g = M 2^E with M odd, or more than
// exactGradedBits when it is beyond.
std::int64_t excessBits(double grading, std::int64_t cells) noexcept {
  if (cells > exactGradedBits) {
    return exactGradedBits + 1;
  }
  const Exact exact = exactOf(grading);
  const auto mantissaBits = static_cast<std::int64_t>(
      std::bit_width(exact.magnitude.limbs[0] | (std::uint64_t{exact.magnitude.limbs[1]} << 32U)));
  const std::int64_t perCell =
      exact.exponent >= 0 ? mantissaBits + exact.exponent : std::max(mantissaBits, -exact.exponent);
  return cells * perCell;
}

}  // namespace

double uniformLine(double lower, double upper, std::int64_t k, std::int64_t n) noexcept {
  const auto kd = static_cast<double>(k);
  const auto nd = static_cast<double>(n);
  // upper - lower = extent.high + extent.low and k / n = quotient + quotientLow, nearly.
  const Pair extent = twoSum(upper, -lower);
  const double quotient = kd / nd;
  const double quotientLow = std::fma(-quotient, nd, kd) / nd;
  const Pair offset = {extent.high * quotient,
                       std::fma(extent.high, quotient, -(extent.high * quotient))};
  const Pair start = twoSum(lower, offset.high);
  const double tail =
      start.low + (offset.low + (extent.high * quotientLow + extent.low * quotient));
  const Pair line = twoSum(start.high, tail);
  const double bound = operationError * (std::abs(lower) + std::abs(offset.high)) + underflowError;
  double nearest = 0.0;
  constexpr std::int64_t exactInDouble = std::int64_t{1} << 53;
  if (n <= exactInDouble && roundsToOneDouble(line.high, line.low, bound, nearest)) {
    return nearest;
  }
  // n v = (n - k) lower + k upper, against n times each point.
  const Exact scaled =
      sum(product(exactOf(n - k), exactOf(lower)), product(exactOf(k), exactOf(upper)));
  const Exact cells = exactOf(n);
  return nearestDouble(line.high, [&](const Exact& point) {
    return signOf(sum(scaled, negated(product(cells, point))));
  });
}

GradedLineFormula::GradedLineFormula(double lower, double upper, std::int64_t cells, double grading)
    : lowerEnd(lower),
      upperEnd(upper),
      cellCount(cells),
      ratio(grading),
      exactFallback(excessBits(grading, cells) <= exactGradedBits) {
  // Level j holds g^(d 256^j) for d = 1 .. 255, each the one before times g^(256^j), as far as
  // the digits of cells reach.
  const Power<WideValue> first{widened({grading, 0.0}, 0, 0.0),
                               widened(twoSum(grading, -1.0), 0, 0.0)};
  Power<WideValue> step = first;
  for (std::int64_t scale = 1; scale <= cells; scale <<= digitBits) {
    const std::int64_t needed = std::min(digits, cells / scale);
    Power<WideValue> entry = step;
    widePowers.push_back(entry);
    for (std::int64_t digit = 2; digit <= needed; ++digit) {
      entry = combined(entry, step);
      widePowers.push_back(entry);
    }
    if (needed < digits || scale > (cells >> digitBits)) {
      break;
    }
    step = combined(entry, step);
  }
  wideLast = excessAt(widePowers, cells);
  // g^n within 2^±800: no power, product or quotient of a line leaves double's normal range.
  if (std::abs(std::log2(grading)) * static_cast<double>(cells) <= 800.0) {
    plainPowers.reserve(widePowers.size());
    for (const Power<WideValue>& entry : widePowers) {
      plainPowers.push_back({plainOf(entry.power), plainOf(entry.excess)});
    }
    plainLast = plainOf(wideLast);
    widePowers.clear();
    widePowers.shrink_to_fit();
  }
}

double GradedLineFormula::operator()(std::int64_t k) const noexcept {
  Pair offset{};
  double offsetError = 0.0;
  const Pair extent = twoSum(upperEnd, -lowerEnd);
  if (!plainPowers.empty()) {
    const PlainValue fraction = divide(excessAt(plainPowers, k), plainLast);
    const PlainValue value = multiply(PlainValue{extent.high, extent.low, 0.0}, fraction);
    offset = {value.high, value.low};
    offsetError = value.error;
  } else {
    const WideValue value =
        multiply(widened(extent, 0, 0.0), divide(excessAt(widePowers, k), wideLast));
    offset = narrowed(value);
    offsetError = value.error;
  }
  const Pair start = twoSum(lowerEnd, offset.high);
  const Pair line = twoSum(start.high, start.low + offset.low);
  const double bound = offsetError * (1.0 + 0x1p-40) * std::abs(offset.high) +
                       operationError * (std::abs(lowerEnd) + std::abs(offset.high)) +
                       underflowError;
  double nearest = 0.0;
  if (roundsToOneDouble(line.high, line.low, bound, nearest)) {
    return nearest;
  }
  return exactFallback ? exactLine(k, line.high) : line.high;
}

double GradedLineFormula::exactLine(std::int64_t k, double candidate) const noexcept {
  // v - point = ((lower - point)(g^n - 1) + (upper - lower)(g^k - 1)) / (g^n - 1).
  const Exact one = exactOf(std::int64_t{1});
  const Exact grading = exactOf(ratio);
  const Exact lastTerm = sum(power(grading, cellCount), negated(one));
  const Exact lineTerm = product(sum(exactOf(upperEnd), negated(exactOf(lowerEnd))),
                                 sum(power(grading, k), negated(one)));
  const int denominatorSign = signOf(lastTerm);
  return nearestDouble(candidate, [&](const Exact& point) {
    return denominatorSign *
           signOf(sum(product(sum(exactOf(lowerEnd), negated(point)), lastTerm), lineTerm));
  });
}

}  // namespace rectmesh::detail
