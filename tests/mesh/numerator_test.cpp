// A rule numbering a range of elements at once must give exactly what it gives one by one: the
// same numbers, and the same refusal at the same element.

#include <rectmesh/mesh/numerator.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace rectmesh::test {
namespace {

// Any rule keeps to Numerator's default for ranges; this one refuses element 5.
class RefusingFive final : public Numerator {
 public:
  // Throws before touching out, so the entry of element 5 keeps its marker in both ways of
  // numbering.
  void numberNodes(std::int32_t elementNumber, NodesOut out) const override {
    if (elementNumber == 5) {
      throw std::runtime_error("RefusingFive: element 5");
    }
    ConcreteNumerator(2).numberNodes(elementNumber, out);
  }
};

// What numbering a range gave: the entries (those not written keep a marker) and the refusal.
struct Outcome {
  std::vector<NodeArray> nodes;
  std::string refusal;  ///< the exception's type and message; empty when none
  // Equality covers the entries as well as the refusal, so a range that stops too early, or writes
  // on past the refused element, differs even when the message is the same.
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

void PrintTo(const Outcome& outcome, std::ostream* out) {
  *out << outcome.nodes.size() << " entries, first ";
  // front() on an empty vector is undefined, so an empty outcome prints a zeroed array instead.
  for (const NodeNumber node : outcome.nodes.empty() ? NodeArray{} : outcome.nodes.front()) {
    *out << node << ' ';
  }
  *out << "refusal \"" << outcome.refusal << '"';
}

// Node numbers start at 1, so a negative entry can only be one that was not written.
constexpr NodeArray unwritten{-7, -7, -7, -7};

std::string describe(const std::exception& error) {
  // typeid on a reference to a polymorphic class gives the type actually thrown, so two exceptions
  // with equal text but different types still compare unequal.
  return std::string(typeid(error).name()) + ": " + error.what();
}

// The reference result. The try block encloses the whole loop, so the first refusal ends it:
// RefusingFive from element 2 for 8 elements fills the entries of 2, 3 and 4 and leaves the other
// five marked.
Outcome oneByOne(const Numerator& rule, std::int32_t first, std::int32_t count) {
  Outcome outcome{std::vector<NodeArray>(static_cast<std::size_t>(count), unwritten), ""};
  try {
    for (std::int32_t offset = 0; offset < count; ++offset) {
      rule.numberNodes(first + offset, outcome.nodes[static_cast<std::size_t>(offset)]);
    }
  } catch (const std::exception& error) {
    outcome.refusal = describe(error);
  }
  return outcome;
}

// Starts from the same markers as oneByOne and passes the whole vector, whose size is the element
// count, in a single call.
Outcome asRange(const Numerator& rule, std::int32_t first, std::int32_t count) {
  Outcome outcome{std::vector<NodeArray>(static_cast<std::size_t>(count), unwritten), ""};
  try {
    rule.numberElements(first, outcome.nodes);
  } catch (const std::exception& error) {
    outcome.refusal = describe(error);
  }
  return outcome;
}

// The last element of rows of 1000 whose upper right node still fits 32 bits.
std::int32_t lastFittingOfRowsOf1000() {
  // Element e has e + (e - 1) / 1000 + 1002 as its largest node; start just above the root.
  std::int64_t element =
      (std::int64_t{std::numeric_limits<NodeNumber>::max()} - 1002) * 1000 / 1001 + 5;
  // Each step down lowers the largest node by at least 1, so the loop stops at the last element
  // that fits. It starts at 2145337312 and ends at 2145337308, whose largest node is 2145337308 +
  // 2145337 + 1002 = 2147483647, exactly the limit. The sums need 64 bits, as the starting value
  // is already past what 32 bits hold.
  while (element + (element - 1) / 1000 + 1002 > std::numeric_limits<NodeNumber>::max()) {
    --element;
  }
  return static_cast<std::int32_t>(element);
}

struct RangeCase {
  // Becomes the test's name suffix, so it must be unique in the table and made of letters and
  // digits only.
  const char* name;
  // A factory and not a rule, because the table's entries are copied and a unique_ptr could not
  // be.
  std::function<std::unique_ptr<Numerator>()> rule;
  // May be zero or negative: some cases start there to provoke a refusal.
  std::int32_t first;
  std::int32_t count;
  bool refused;  ///< whether numbering one by one refuses an element of the range
};

void PrintTo(const RangeCase& range, std::ostream* out) { *out << range.name; }

std::function<std::unique_ptr<Numerator>()> rows(std::int32_t length) {
  // Captures by value, since the factory is called long after rows() has returned.
  return [length] { return std::make_unique<ConcreteNumerator>(length); };
}

std::function<std::unique_ptr<Numerator>()> columns(std::int32_t rowCount, std::int32_t count) {
  return [rowCount, count] { return std::make_unique<ColumnNumerator>(rowCount, count); };
}

class RangeNumbering : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeNumbering, EqualsNumberingOneByOne) {
  const RangeCase& range = GetParam();
  const auto rule = range.rule();
  const Outcome expected = oneByOne(*rule, range.first, range.count);
  // Checks the table's own expectation first. Without it, a case meant to refuse could pass with
  // both ways numbering everything.
  ASSERT_EQ(!expected.refusal.empty(), range.refused) << expected.refusal;
  EXPECT_EQ(asRange(*rule, range.first, range.count), expected);
}

const std::int32_t edge = lastFittingOfRowsOf1000();

// Ten elements from edge - 9 end exactly at edge; ten from edge - 5 run four past it. In one row
// of cells the column rule gives element e the largest node 2e + 2, so with 1'073'741'824 columns
// element 1'073'741'822 still fits with 2147483646 and the next would need 2147483648. That puts
// the refusal inside the range and not at its start.
INSTANTIATE_TEST_SUITE_P(
    Table, RangeNumbering,
    ::testing::Values(
        RangeCase{"RowsWholeMesh", rows(3), 1, 12, false},
        RangeCase{"RowsOneElement", rows(3), 5, 1, false},
        RangeCase{"RowsFromARowEnd", rows(3), 3, 7, false},
        RangeCase{"RowsOfOne", rows(1), 1, 9, false},
        RangeCase{"RowsManyRows", rows(7), 2, 1024, false},
        RangeCase{"RowsEndingAtTheLastFittingElement", rows(1000), edge - 9, 10, false},
        RangeCase{"RowsCrossingTheLastFittingElement", rows(1000), edge - 5, 10, true},
        RangeCase{"RowsOfLengthZero", rows(0), 1, 4, true},
        RangeCase{"RowsFromElementZero", rows(3), 0, 4, true},
        RangeCase{"RowsFromANegativeElement", rows(3), -2, 4, true},
        RangeCase{"ColumnsWholeMesh", columns(2, 3), 1, 6, false},
        RangeCase{"ColumnsAcrossARow", columns(2, 3), 2, 3, false},
        RangeCase{"ColumnsOfOneRow", columns(1, 5), 1, 5, false},
        RangeCase{"ColumnsOfOneColumn", columns(5, 1), 1, 5, false},
        RangeCase{"ColumnsManyRows", columns(40, 30), 3, 1024, false},
        RangeCase{"ColumnsEndingAtTheLastElement", columns(1, 1'073'741'822), 1'073'741'818, 5,
                  false},
        RangeCase{"ColumnsPastTheLastElement", columns(2, 3), 4, 4, true},
        RangeCase{"ColumnsCrossingTheLargestNode", columns(1, 1'073'741'824), 1'073'741'820, 5,
                  true},
        RangeCase{"ColumnsWithoutRows", columns(0, 3), 1, 3, true},
        RangeCase{"ColumnsFromElementZero", columns(2, 3), 0, 3, true},
        RangeCase{"CallersRule", [] { return std::make_unique<RefusingFive>(); }, 1, 4, false},
        RangeCase{"CallersRuleRefusing", [] { return std::make_unique<RefusingFive>(); }, 2, 8,
                  true}),
    [](const ::testing::TestParamInfo<RangeCase>& range) { return std::string(range.param.name); });

TEST(RangeNumbering, AnEmptyRangeWritesNothingAndRefusesNothing) {
  std::vector<NodeArray> none;
  // These rules would refuse the same first element in a range that is not empty, so no check of
  // sizes or numbers may come before the one for emptiness.
  EXPECT_NO_THROW(ConcreteNumerator(0).numberElements(0, none));
  EXPECT_NO_THROW(ColumnNumerator(0, 0).numberElements(0, none));
  EXPECT_NO_THROW(RefusingFive().numberElements(5, none));
}

TEST(RangeNumbering, ElementNumbersBeyond32BitsAreRefusedBeforeAnythingIsWritten) {
  constexpr std::int32_t last = std::numeric_limits<std::int32_t>::max();
  // The third factory brings in Numerator's default for ranges, next to the two library rules.
  for (const auto& rule : std::vector<std::function<std::unique_ptr<Numerator>()>>{
           rows(1'000'000'000), columns(1, 1'000'000'000),
           [] { return std::make_unique<RefusingFive>(); }}) {
    std::vector<NodeArray> nodes(4, unwritten);
    try {
      // Four elements from 2147483645 would end at 2147483648, one more than 32 bits hold.
      rule()->numberElements(last - 2, nodes);
      ADD_FAILURE() << "no exception";
    } catch (const std::overflow_error& error) {
      EXPECT_NE(std::string(error.what()).find("2147483645 .. 2147483648"), std::string::npos)
          << error.what();
    }
    // The first three element numbers do fit, yet their entries must stay marked too: the range is
    // checked as a whole.
    EXPECT_EQ(nodes, std::vector<NodeArray>(4, unwritten));
  }
}

}  // namespace
}  // namespace rectmesh::test
