// Fails every allocation of an operation in turn, the first, the second, and so on until a run
// completes, and checks after each failed run that the failure surfaced unchanged as
// std::bad_alloc (or as rectmesh-grid's own failure), that nothing leaked and no thread is left,
// that exactly the completely built elements reported, and that a failed run of the program left
// its files as they were, with no temporary.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <new>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include <rectmesh/elements/rect_element.hpp>
#include <rectmesh/mesh/axis_order.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include "allocation_faults.hpp"
#include "cout_capture.hpp"
#include "process_threads.hpp"
#include "rectmesh_program.hpp"
#include "swept_operation.hpp"

namespace rectmesh::test {
namespace {

// A RectElement that counts its complete constructions and its destructions.
class CountedElement final : public RectElement {
 public:
  CountedElement() { ++built; }
  CountedElement(const CountedElement& other) : RectElement(other) { ++built; }
  CountedElement& operator=(const CountedElement& other) = default;
  ~CountedElement() { ++destroyed; }

  static inline long built = 0;
  static inline long destroyed = 0;
};

// Captures std::cout into fixed storage, so capturing allocates nothing while faults are armed.
class FixedCapture : public std::streambuf {
 public:
  FixedCapture() : saved(std::cout.rdbuf(this)) {}
  ~FixedCapture() override { std::cout.rdbuf(saved); }
  FixedCapture(const FixedCapture&) = delete;
  FixedCapture(FixedCapture&&) = delete;
  FixedCapture& operator=(const FixedCapture&) = delete;
  FixedCapture& operator=(FixedCapture&&) = delete;

  [[nodiscard]] std::string_view text() const { return {storage.data(), used}; }
  [[nodiscard]] bool truncated() const { return overflowed; }

 protected:
  int_type overflow(int_type character) override {
    if (traits_type::eq_int_type(character, traits_type::eof())) {
      return traits_type::not_eof(character);
    }
    if (used == storage.size()) {
      overflowed = true;
      return traits_type::eof();
    }
    storage.at(used++) = traits_type::to_char_type(character);
    return character;
  }

 private:
  std::array<char, std::size_t{1} << 16> storage{};
  std::size_t used = 0;
  bool overflowed = false;
  std::streambuf* saved;
};

long reportsIn(std::string_view text) {
  const std::string_view report = SizeReport;
  long reports = 0;
  for (auto at = text.find(report); at != std::string_view::npos;
       at = text.find(report, at + report.size())) {
    ++reports;
  }
  return reports;
}

// The program's own run, over elements that count themselves; one character ends its wait.
void runTheProgram() {
  std::istringstream input("x");
  runProgram<CountedElement>(input);
}

std::string transcript() {
  std::ifstream file(RECTMESH_TRANSCRIPT);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file || text.str().empty()) {
    throw std::runtime_error("cannot read the transcript " RECTMESH_TRANSCRIPT);
  }
  return text.str();
}

void buildAndNumberTwoByThree() {
  ElementMesh<CountedElement> mesh(2, 3);
  mesh.generate();
}

void buildTwoByThree() { const ElementMesh<CountedElement> mesh(2, 3); }

void copyAndAssignElements() {
  CountedElement original;
  original.setNodes(NodeArray{1, 2, 4, 3});
  const CountedElement copy(original);
  CountedElement assigned;
  assigned = copy;
  const std::vector<CountedElement> copies(3, assigned);
  std::vector<CountedElement> again;
  again = copies;
}

SweptOperation printing(const char* name, std::function<void()> run, std::string output) {
  SweptOperation operation;
  operation.name = name;
  operation.run = std::move(run);
  operation.completeOutput = std::move(output);
  return operation;
}

const std::vector<SweptOperation>& sweptOperations() {
  static const std::vector<SweptOperation> operations = [] {
    std::vector<SweptOperation> all{
        printing("ProgramRun", runTheProgram, transcript()),
        printing("BuildTwoByThree", buildTwoByThree, sizeReports(1 + 6)),
        printing("BuildAndNumberTwoByThree", buildAndNumberTwoByThree, sizeReports(1 + 6 + 6)),
        printing("CopyAndAssignElements", copyAndAssignElements, sizeReports(3 + 3 + 3))};
    for (std::vector<SweptOperation> more : {streamedWriterOperations(),
#ifdef RECTMESH_SWEEP_PROGRAM
                                             programOperations()
#endif
         }) {
      std::move(more.begin(), more.end(), std::back_inserter(all));
    }
    return all;
  }();
  return operations;
}

struct Sweep {
  std::size_t operation;
  FaultMode mode;
};

const char* modeName(FaultMode mode) {
  return mode == FaultMode::Transient ? "Transient" : "Persistent";
}

void PrintTo(const Sweep& sweep, std::ostream* out) {
  *out << sweptOperations().at(sweep.operation).name << ' ' << modeName(sweep.mode);
}

class AllocationSweep : public ::testing::TestWithParam<Sweep> {};

// Failures may come on any thread of a writer's pipeline: each must still reach the caller as it
// was, with every worker joined, and leave what the operation's kind of output promises.
TEST_P(AllocationSweep, EveryFailureLeavesNoLeakAndOneReportPerBuiltElement) {
  const SweptOperation& operation = sweptOperations().at(GetParam().operation);
  std::size_t failAt = 1;
  for (;; ++failAt) {
    SCOPED_TRACE("allocation " + std::to_string(failAt) + " failing");
    if (operation.prepare) {
      operation.prepare();
    }
    CountedElement::built = 0;
    CountedElement::destroyed = 0;
    const int threadsBefore = processThreads();
    const long liveBefore = liveBlocks();
    const long mismatchedBefore = mismatchedReleases();
    const std::type_info* escaped = nullptr;
    bool injected = false;
    FixedCapture capture;
    {
      const ArmedFaults armed(failAt, GetParam().mode);
      try {
        operation.run();
      } catch (const std::exception& error) {
        escaped = &typeid(error);
      } catch (...) {
        escaped = &typeid(void);
      }
      injected = armed.injected();
    }
    ASSERT_FALSE(capture.truncated());
    EXPECT_TRUE(threadsBackTo(threadsBefore))
        << processThreads() << " threads after the run, " << threadsBefore << " before";
    EXPECT_EQ(liveBlocks(), liveBefore) << "blocks leaked";
    EXPECT_EQ(mismatchedReleases(), mismatchedBefore)
        << "blocks released with another size than they were allocated with";
    EXPECT_EQ(CountedElement::built, CountedElement::destroyed) << "elements left alive";
    EXPECT_EQ(reportsIn(capture.text()), CountedElement::built)
        << "reports differ from completely built elements in:\n"
        << capture.text();
    const std::string output = operation.made ? operation.made() : std::string(capture.text());
    if (!injected) {
      EXPECT_EQ(escaped, nullptr) << "an exception escaped a run without failures";
      EXPECT_EQ(output, operation.completeOutput);
      break;
    }
    ASSERT_NE(escaped, nullptr) << "the failure did not escape";
    EXPECT_EQ(*escaped, *operation.failure) << "escaped as " << escaped->name();
    if (operation.afterFailure) {
      EXPECT_EQ(output, *operation.afterFailure) << "a failed run left this";
    }
    if (HasFailure()) {
      break;
    }
  }
  const std::size_t points = failAt - 1;
  EXPECT_GT(points, 0U) << "no allocation was seen: the replaced operator new is not in use";
  RecordProperty("allocation_points", static_cast<int>(points));
  std::cout << "[  SWEPT   ] " << operation.name << ": " << points << " allocation points, "
            << modeName(GetParam().mode) << std::endl;
}

std::string sweepName(const ::testing::TestParamInfo<Sweep>& sweep) {
  return sweptOperations().at(sweep.param.operation).name + modeName(sweep.param.mode);
}

std::vector<Sweep> everySweep() {
  std::vector<Sweep> sweeps;
  for (std::size_t operation = 0; operation < sweptOperations().size(); ++operation) {
    sweeps.push_back({operation, FaultMode::Transient});
    sweeps.push_back({operation, FaultMode::Persistent});
  }
  return sweeps;
}

INSTANTIATE_TEST_SUITE_P(Operations, AllocationSweep, ::testing::ValuesIn(everySweep()), sweepName);

TEST(AllocationFaults, FailedAllocationsAreCountedAndReleasedBlocksBalance) {
  const long liveBefore = liveBlocks();
  {
    const ArmedFaults armed(2, FaultMode::Transient);
    const auto first = std::make_unique<int>(1);
    EXPECT_THROW(static_cast<void>(std::make_unique<int>(2)), std::bad_alloc);
    const auto third = std::make_unique<int>(3);
    EXPECT_EQ(armed.allocations(), 3U);
    EXPECT_TRUE(armed.injected());
    EXPECT_EQ(liveBlocks(), liveBefore + 2);
  }
  EXPECT_EQ(liveBlocks(), liveBefore);
}

// A rule is chosen before anything is built: a failure there, quietly survived, is one the sweep
// cannot make surface, so the choice takes nothing from the heap, ties among the axes included.
TEST(AllocationFaults, TheNarrowestAxisOrderIsChosenWithoutAllocating) {
  struct Box {
    std::int64_t layers, rows, columns;
    AxisOrder narrowest;
  };
  for (const Box& box :
       {Box{2, 3, 4, AxisOrder::Zyx}, Box{2, 3, 1, AxisOrder::Xzy}, Box{2, 1, 3, AxisOrder::Yzx},
        Box{3, 1, 2, AxisOrder::Yxz}, Box{1, 3, 2, AxisOrder::Zxy}, Box{2, 2, 2, AxisOrder::Xyz},
        Box{1, 5, 5, AxisOrder::Zxy}, Box{7, 1, 7, AxisOrder::Yxz}, Box{4, 4, 2, AxisOrder::Xyz}}) {
    std::size_t allocations = 0;
    AxisOrder chosen{};
    {
      const ArmedFaults armed(1, FaultMode::Persistent);
      chosen = narrowestAxisOrder<3>({box.columns, box.rows, box.layers});
      allocations = armed.allocations();
    }
    EXPECT_EQ(allocations, 0U) << box.layers << " x " << box.rows << " x " << box.columns;
    EXPECT_EQ(chosen, box.narrowest) << box.layers << " x " << box.rows << " x " << box.columns;
  }
}

// Only where the compiler releases with sizes (g++ does by default; clang 14 needs
// -fsized-deallocation) is there a size to check.
#ifdef __cpp_sized_deallocation
TEST(AllocationFaults, SizedReleasesAreCheckedAgainstTheSizeAllocated) {
  const long mismatchedBefore = mismatchedReleases();
  ::operator delete(::operator new(24), 24);
  ::operator delete (::operator new (40, std::align_val_t{64}), 40, std::align_val_t{64});
  EXPECT_EQ(mismatchedReleases(), mismatchedBefore);
  ::operator delete(::operator new(24), 16);
  EXPECT_EQ(mismatchedReleases(), mismatchedBefore + 1);
}
#endif

}  // namespace
}  // namespace rectmesh::test
