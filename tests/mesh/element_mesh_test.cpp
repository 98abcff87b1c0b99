/*
 * Checks what a mesh holds, what it prints and what it destroys while it is built, numbered, read,
 * moved and released. Element destruction prints a size report, so captured output counts
 * destroyed objects, while a logging element type also records their order. Rules that count their
 * releases show who owns the rule. Captured text and the destruction log are emptied between
 * steps, so that a check sees only the step before it. The last tests look at which element types
 * are numbered in ranges, at index assertions and at the allocator.
 */
#include <rectmesh/mesh/element_mesh.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <rectmesh/elements/quad_cell.hpp>
#include <rectmesh/elements/rect_element.hpp>
#include <rectmesh/mesh/numerator.hpp>
#include "cout_capture.hpp"
#include "mesh_nodes.hpp"
#include "tracked_rule.hpp"

namespace rectmesh::test {
namespace {

// Logs the first node number of every element object as it is destroyed, so the order of
// destruction can be read back.
class LoggingElement final : public RectElement {
 public:
  // Declaring the copy constructor takes away the implicit default constructor, and the mesh needs
  // one to make its fill value. No move operations are declared, so a move of an element would be
  // a copy and leave one more object to be logged.
  LoggingElement() = default;
  LoggingElement(const LoggingElement&) = default;
  LoggingElement& operator=(const LoggingElement&) = default;
  // The numbers are read before the base class is destroyed, while getNodes can still be called.
  ~LoggingElement() {
    NodeArray numbers{};
    getNodes(numbers);
    destroyed.push_back(numbers[0]);
  }

  // Shared by all objects and tests, so it must be cleared before the step whose destructions are
  // to be checked.
  static inline std::vector<NodeNumber> destroyed;
};

// Copying would release the rule twice; moving hands it over.
static_assert(!std::is_copy_constructible_v<ElementMesh<RectElement>> &&
              !std::is_copy_assignable_v<ElementMesh<RectElement>>);
static_assert(std::is_nothrow_move_constructible_v<ElementMesh<RectElement>> &&
              std::is_nothrow_move_assignable_v<ElementMesh<RectElement>>);

constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();

class ElementMeshTest : public WithCapturedCout<> {
 protected:
  // The log is static and would otherwise carry entries over from the test before.
  void SetUp() override { LoggingElement::destroyed.clear(); }

  // What a moved-from mesh must be: empty, and safe and silent to use. Using it after the move is
  // the point, which the analyzer's moved-from check cannot know.
  // NOLINTBEGIN(clang-analyzer-cplusplus.Move)
  template <typename T>
  void expectEmptyAndSilent(ElementMesh<T>& mesh) {
    // Drops earlier output, so that the check at the end covers only the calls made here.
    capture.take();
    EXPECT_EQ(mesh.rows(), 0);
    EXPECT_EQ(mesh.columns(), 0);
    EXPECT_EQ(mesh.elementCount(), 0);
    // No elements means no nodes: the usual (rows + 1) x (columns + 1) would give 1 here.
    EXPECT_EQ(mesh.nodeCount(), 0);
    EXPECT_TRUE(mesh.elements().empty());
    EXPECT_THROW(static_cast<void>(mesh.at(0)), std::out_of_range);
    EXPECT_NO_THROW(mesh.generate()) << "generate must not ask the rule it no longer has";
    EXPECT_EQ(capture.take(), "");
  }
  // NOLINTEND(clang-analyzer-cplusplus.Move)
};

TEST_F(ElementMeshTest, ThreeByOneReportsOnceWhenBuiltAndOncePerElementWhenNumbered) {
  ElementMesh<RectElement> mesh(3, 1);
  // A single default element is made, copied into all three places and destroyed, and only that
  // destruction prints.
  EXPECT_EQ(capture.take(), SizeReport) << "only the fill value reports";
  ASSERT_EQ(mesh.elementCount(), 3);
  EXPECT_EQ(nodesOf(mesh), (std::vector<NodeArray>(3, NodeArray{0, 0, 0, 0})));

  mesh.generate();
  // Numbering makes a working element for each entry, copies it in and destroys it, hence three
  // reports.
  EXPECT_EQ(capture.take(), sizeReports(3));
  EXPECT_EQ(nodesOf(mesh), (std::vector<NodeArray>{{1, 2, 4, 3}, {3, 4, 6, 5}, {5, 6, 8, 7}}));
}

TEST_F(ElementMeshTest, TwoByThreeNumbersRowByRow) {
  ElementMesh<RectElement> mesh(2, 3);
  mesh.generate();
  // One report comes from the fill value and six from the working elements.
  EXPECT_EQ(capture.take(), sizeReports(1 + 6));
  EXPECT_EQ(nodesOf(mesh), (std::vector<NodeArray>{{1, 2, 6, 5},
                                                   {2, 3, 7, 6},
                                                   {3, 4, 8, 7},
                                                   {5, 6, 10, 9},
                                                   {6, 7, 11, 10},
                                                   {7, 8, 12, 11}}));
}

TEST_F(ElementMeshTest, GeneratingAgainKeepsTheNumbersAndReportsOncePerElement) {
  ElementMesh<RectElement> mesh(2, 3);
  mesh.generate();
  const std::vector<NodeArray> first = nodesOf(mesh);
  // Discards the reports of building and of the first numbering, leaving those of the second to be
  // counted.
  capture.take();
  mesh.generate();
  EXPECT_EQ(capture.take(), sizeReports(6));
  EXPECT_EQ(nodesOf(mesh), first);
}

TEST_F(ElementMeshTest, ElementGivesTheEntryInPlace) {
  ElementMesh<RectElement> mesh(1, 2);
  // Indices start at 0 whereas element numbers start at 1, so index 1 is the second element.
  mesh.element(1)->setNodes(NodeArray{9, 9, 9, 9});
  EXPECT_EQ(nodesOf(mesh), (std::vector<NodeArray>{{0, 0, 0, 0}, {9, 9, 9, 9}}));
}

TEST_F(ElementMeshTest, DestructionReportsEveryElementInIndexOrder) {
  {
    ElementMesh<LoggingElement> mesh(3, 1);
    mesh.generate();
    capture.take();
    // Building and numbering have already logged the fill value and the working elements; without
    // this they would precede the entries checked below.
    LoggingElement::destroyed.clear();
  }
  EXPECT_EQ(capture.take(), sizeReports(3));
  EXPECT_EQ(LoggingElement::destroyed, (std::vector<NodeNumber>{1, 3, 5}));
}

TEST_F(ElementMeshTest, BuildAndGenerateDestroyTheFillValueAndEachWorkingElement) {
  ElementMesh<LoggingElement> mesh(2, 2);
  // The fill value has no numbers yet, so it is logged as 0.
  EXPECT_EQ(LoggingElement::destroyed, (std::vector<NodeNumber>{0}));
  mesh.generate();
  // The working elements follow in numbering order. With two columns a row has three nodes, so the
  // second row starts at node 4 and node 3 begins no element.
  EXPECT_EQ(LoggingElement::destroyed, (std::vector<NodeNumber>{0, 1, 2, 4, 5}));
}

struct EmptyMesh {
  std::int32_t rows;
  std::int32_t columns;
};

void PrintTo(const EmptyMesh& mesh, std::ostream* out) {
  *out << mesh.rows << " x " << mesh.columns;
}

class ElementMeshWithoutElements : public WithCapturedCout<::testing::TestWithParam<EmptyMesh>> {};

// The default rule takes its row length from the columns, so generate must return before using it
// when there are no elements.
TEST_P(ElementMeshWithoutElements, ReportsTheFillValueOnlyAndNeverAsksTheRule) {
  {
    ElementMesh<RectElement> mesh(GetParam().rows, GetParam().columns);
    EXPECT_EQ(mesh.elementCount(), 0);
    EXPECT_EQ(capture.take(), SizeReport);
    // With 0 columns the rule has row length 0 and would throw if it were asked.
    EXPECT_NO_THROW(mesh.generate());
    EXPECT_EQ(capture.take(), "");
  }
  EXPECT_EQ(capture.take(), "") << "destruction reports no element";
}

// The largest row count with 0 columns is accepted even though (rows + 1) x (columns + 1) would be
// 2^31: the node limit does not apply to a mesh without elements.
INSTANTIATE_TEST_SUITE_P(Table, ElementMeshWithoutElements,
                         ::testing::Values(EmptyMesh{0, 0}, EmptyMesh{0, 5}, EmptyMesh{4, 0},
                                           EmptyMesh{std::numeric_limits<std::int32_t>::max(), 0}));

struct RefusedMesh {
  std::int32_t rows;
  std::int32_t columns;
  // Held by pointer because std::type_info cannot be copied, while test parameters are.
  const std::type_info* refusal;
  std::string named;  // part of the message
  bool withRule;      // the three-argument constructor
};

void PrintTo(const RefusedMesh& mesh, std::ostream* out) {
  *out << mesh.rows << " x " << mesh.columns << (mesh.withRule ? " with a rule" : "");
}

class ElementMeshRefused : public WithCapturedCout<::testing::TestWithParam<RefusedMesh>> {};

TEST_P(ElementMeshRefused, BuildsNothingAndNamesTheDimensionAndItsValue) {
  int releases = 0;
  try {
    if (GetParam().withRule) {
      // The mesh takes ownership of the rule through the argument, so the rule has to be released
      // even though no mesh comes into being.
      const ElementMesh<RectElement> mesh(GetParam().rows, GetParam().columns,
                                          std::make_unique<TrackedRule>(1, releases));
    } else {
      const ElementMesh<RectElement> mesh(GetParam().rows, GetParam().columns);
    }
    FAIL() << "no exception";
  } catch (const std::logic_error& error) {
    // Both expected types derive from std::logic_error, so the catch alone would not tell them
    // apart; typeid of the reference gives the type actually thrown.
    EXPECT_EQ(typeid(error), *GetParam().refusal) << typeid(error).name();
    EXPECT_NE(std::string(error.what()).find(GetParam().named), std::string::npos) << error.what();
  }
  EXPECT_EQ(capture.take(), "") << "no fill value was made";
  EXPECT_EQ(releases, GetParam().withRule ? 1 : 0) << "a given rule is released once";
}

// Lists each refused size twice, for the constructor without a rule and the one with it. Of the
// last two sizes, the first needs 2^30 x 2 = 2^31 nodes, one more than fits. The second has 46340
// x 46340 = 2147395600 elements, which do fit, but 46341 x 46341 = 2147488281 nodes, which do not.
// With -5 and -6 the rows are named, so they are checked first.
std::vector<RefusedMesh> refusedMeshes() {
  const std::vector<RefusedMesh> dimensions{
      {-1, 3, &typeid(std::invalid_argument), "rows must not be negative, got -1", false},
      {2, -4, &typeid(std::invalid_argument), "columns must not be negative, got -4", false},
      {-5, -6, &typeid(std::invalid_argument), "rows must not be negative, got -5", false},
      {lowest, 1, &typeid(std::invalid_argument), "rows must not be negative, got -2147483648",
       false},
      {(1 << 30) - 1, 1, &typeid(std::length_error), "1073741823 rows of 1 columns", false},
      {46340, 46340, &typeid(std::length_error),
       "46340 rows of 46340 columns need node numbers up to 2147488281", false}};
  std::vector<RefusedMesh> meshes;
  // Taken by value, since the copy is changed between the two insertions.
  for (RefusedMesh mesh : dimensions) {
    meshes.push_back(mesh);
    mesh.withRule = true;
    meshes.push_back(mesh);
  }
  return meshes;
}

INSTANTIATE_TEST_SUITE_P(Table, ElementMeshRefused, ::testing::ValuesIn(refusedMeshes()));

struct Shape {
  std::int32_t rows;
  std::int32_t columns;
  std::int32_t elements;
  std::int32_t nodes;
};

void PrintTo(const Shape& shape, std::ostream* out) {
  *out << shape.rows << " x " << shape.columns;
}

class ElementMeshShape : public WithCapturedCout<::testing::TestWithParam<Shape>> {};

TEST_P(ElementMeshShape, KnowsItsRowsColumnsElementsAndNodes) {
  const ElementMesh<RectElement> mesh(GetParam().rows, GetParam().columns);
  EXPECT_EQ(mesh.rows(), GetParam().rows);
  EXPECT_EQ(mesh.columns(), GetParam().columns);
  EXPECT_EQ(mesh.elementCount(), GetParam().elements);
  EXPECT_EQ(mesh.elements().size(), static_cast<std::size_t>(GetParam().elements));
  EXPECT_EQ(mesh.nodeCount(), GetParam().nodes);
}

// Node counts are (rows + 1) x (columns + 1), such as 3 x 4 = 12 for 2 x 3, but 0 as soon as
// either dimension is 0.
INSTANTIATE_TEST_SUITE_P(Table, ElementMeshShape,
                         ::testing::Values(Shape{3, 1, 3, 8}, Shape{2, 3, 6, 12}, Shape{1, 1, 1, 4},
                                           Shape{0, 0, 0, 0}, Shape{0, 5, 0, 0},
                                           Shape{4, 0, 0, 0}));

TEST_F(ElementMeshTest, AtGivesTheEntryInPlaceConstAndNot) {
  ElementMesh<RectElement> mesh(2, 3);
  const ElementMesh<RectElement>& view = mesh;
  for (std::int32_t index = 0; index < mesh.elementCount(); ++index) {
    // Comparing addresses shows that both ways lead to the same stored entry and not to a copy.
    EXPECT_EQ(&mesh.at(index), mesh.element(index)) << index;
    EXPECT_EQ(&view.at(index), view.element(index)) << index;
  }
}

struct OutOfRange {
  std::int32_t rows;
  std::int32_t columns;
  std::int32_t index;
};

void PrintTo(const OutOfRange& access, std::ostream* out) {
  *out << "index " << access.index << " of " << access.rows << " x " << access.columns;
}

class ElementMeshAtOutOfRange : public WithCapturedCout<::testing::TestWithParam<OutOfRange>> {};

TEST_P(ElementMeshAtOutOfRange, ThrowsNamingTheIndexAndTheCountConstAndNot) {
  ElementMesh<RectElement> mesh(GetParam().rows, GetParam().columns);
  const ElementMesh<RectElement>& view = mesh;
  // The spaces around the numbers keep a longer number from matching: "index 6 " is not found in
  // "index 60 ".
  const std::string index = "index " + std::to_string(GetParam().index) + " ";
  const std::string count = " " + std::to_string(mesh.elementCount()) + " elements";
  for (const bool constant : {false, true}) {
    try {
      // Only the chosen side is evaluated, so each pass tries one overload.
      static_cast<void>(constant ? view.at(GetParam().index) : mesh.at(GetParam().index));
      // Records the failure without leaving the test, so the const access is still tried after a
      // failed first pass.
      ADD_FAILURE() << "no exception, const " << constant;
    } catch (const std::out_of_range& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(index), std::string::npos) << message;
      EXPECT_NE(message.find(count), std::string::npos) << message;
    }
  }
}

// Index 6 is the first one past a 2 x 3 mesh, and an empty mesh has no valid index, not even 0.
INSTANTIATE_TEST_SUITE_P(Table, ElementMeshAtOutOfRange,
                         ::testing::Values(OutOfRange{2, 3, 6}, OutOfRange{2, 3, -1},
                                           OutOfRange{2, 3, highest}, OutOfRange{2, 3, lowest},
                                           OutOfRange{1, 1, 1}, OutOfRange{0, 0, 0}));

TEST_F(ElementMeshTest, ElementsAreTheEntriesInIndexOrderForARangeFor) {
  ElementMesh<RectElement> mesh(2, 3);
  NodeNumber next = 1;
  for (RectElement& element : mesh.elements()) {
    element.setNodes(NodeArray{next, next, next, next});
    ++next;
  }
  const ElementMesh<RectElement>& view = mesh;
  std::int32_t index = 0;
  for (const RectElement& element : view.elements()) {
    EXPECT_EQ(&element, view.element(index));
    NodeArray nodes{};
    element.getNodes(nodes);
    // Counted up before the comparison because the values written above start at 1 while indices
    // start at 0.
    ++index;
    EXPECT_EQ(nodes, (NodeArray{index, index, index, index})) << "written through the span";
  }
  EXPECT_EQ(index, 6);
}

TEST_F(ElementMeshTest, MoveConstructionTakesElementsAndRuleCopyingAndDestroyingNothing) {
  int releases = 0;
  // Held by pointer so that the moved-from mesh can be destroyed while the new one is still in
  // use.
  auto source = std::make_unique<ElementMesh<LoggingElement>>(
      2, 3, std::make_unique<TrackedRule>(3, releases));
  source->generate();
  const LoggingElement* first = source->element(0);
  const std::vector<NodeArray> numbers = nodesOf(*source);
  capture.take();
  LoggingElement::destroyed.clear();
  {
    ElementMesh<LoggingElement> moved(std::move(*source));
    EXPECT_EQ(capture.take(), "");
    EXPECT_TRUE(LoggingElement::destroyed.empty());
    // Equal addresses mean the storage was taken over, so pointers to elements remain valid across
    // the move.
    EXPECT_EQ(moved.element(0), first) << "the entries themselves changed hands";
    EXPECT_EQ(moved.rows(), 2);
    EXPECT_EQ(moved.columns(), 3);
    EXPECT_EQ(nodesOf(moved), numbers);

    expectEmptyAndSilent(*source);
    source.reset();
    EXPECT_EQ(capture.take(), "") << "the moved-from mesh has nothing to report";
    // A release here would leave the new mesh with a destroyed rule, which the generate call below
    // would then use.
    EXPECT_EQ(releases, 0) << "the rule went with the elements";

    moved.generate();
    EXPECT_EQ(capture.take(), sizeReports(6)) << "the rule numbers in its new mesh";
    EXPECT_EQ(nodesOf(moved), numbers);
  }
  // The new mesh has gone out of scope: its six elements report and the rule is released, once in
  // all.
  EXPECT_EQ(capture.take(), sizeReports(6));
  EXPECT_EQ(releases, 1);
}

TEST_F(ElementMeshTest, MoveAssignmentDestroysTheOldElementsAndRuleThenTakesTheOthers) {
  // The rules write to these counters when they are released, so the counters are declared before
  // the meshes and outlive them.
  int oldReleases = 0;
  int newReleases = 0;
  ElementMesh<LoggingElement> target(1, 2, std::make_unique<TrackedRule>(2, oldReleases));
  target.generate();
  ElementMesh<LoggingElement> source(3, 1, std::make_unique<TrackedRule>(1, newReleases));
  source.generate();
  const LoggingElement* first = source.element(0);
  const std::vector<NodeArray> numbers = nodesOf(source);
  capture.take();
  LoggingElement::destroyed.clear();

  target = std::move(source);
  // Two reports are the target's two old elements; copying or destroying any of the three incoming
  // ones would add to them.
  EXPECT_EQ(capture.take(), sizeReports(2)) << "the old elements report, nothing else";
  EXPECT_EQ(LoggingElement::destroyed, (std::vector<NodeNumber>{1, 2})) << "in index order";
  EXPECT_EQ(oldReleases, 1);
  EXPECT_EQ(newReleases, 0);
  EXPECT_EQ(target.element(0), first);
  EXPECT_EQ(target.rows(), 3);
  EXPECT_EQ(target.columns(), 1);
  EXPECT_EQ(nodesOf(target), numbers);
  expectEmptyAndSilent(source);

  target.generate();
  EXPECT_EQ(nodesOf(target), numbers) << "numbered by the rule that came with the elements";

  ElementMesh<LoggingElement>& alias = target;
  capture.take();
  // If the old elements and rule were released before checking for self-assignment, the mesh would
  // lose the very things it is about to take.
  target = std::move(alias);
  EXPECT_EQ(capture.take(), "") << "assigning a mesh to itself changes nothing";
  EXPECT_EQ(nodesOf(target), numbers);
  EXPECT_EQ(newReleases, 0);
}

// Numbers one element at a time like the row rule, but fails every range: a failure of the range
// numbering alone, as an allocation inside it might be.
class RangeFailingRule final : public Numerator {
 public:
  explicit RangeFailingRule(std::int32_t rowLength) : rule(rowLength) {}
  void numberNodes(std::int32_t elementNumber, NodesOut out) const override {
    rule.numberNodes(elementNumber, out);
  }
  // Throws std::runtime_error, a different type from the std::domain_error and std::overflow_error
  // with which the rules refuse a number.
  void numberElements(std::int32_t /*firstElement*/, std::span<NodeArray> /*out*/) const override {
    throw std::runtime_error("RangeFailingRule: no ranges");
  }

 private:
  ConcreteNumerator rule;
};

// Destroyed trivially, but copied by its own constructor: not a type for range numbering.
struct CopyingCell {
  NodeArray nodes{};
  CopyingCell() = default;
  // NOLINTNEXTLINE(modernize-use-equals-default): a copy of its own is what this type is for
  CopyingCell(const CopyingCell& other) : nodes(other.nodes) {}
  // Assignment and destruction stay trivial, so the copy constructor alone keeps this type from
  // being trivially copyable.
  CopyingCell& operator=(const CopyingCell& other) = default;
  ~CopyingCell() = default;
  void getNodes(NodesOut out) const { std::copy(nodes.begin(), nodes.end(), out.begin()); }
  void setNodes(NodesIn in) { std::copy(in.begin(), in.end(), nodes.begin()); }
};

TEST(ElementMeshRanges, AFailedRangeEscapesFromGenerate) {
  ElementMesh<QuadCell> mesh(2, 3, std::make_unique<RangeFailingRule>(3));
  // Numbering one by one would succeed with this rule, so the exception shows both that QuadCell
  // entries are asked for as a range and that the failure is not hidden.
  EXPECT_THROW(mesh.generate(), std::runtime_error);
}

TEST(ElementMeshRanges, OnlyTypesWithTrivialCopiesAndDestructionAreNumberedInRanges) {
  ElementMesh<CopyingCell> mesh(2, 3, std::make_unique<RangeFailingRule>(3));
  // The rule throws for any range, so getting through without an exception proves that
  // numberElements was not called.
  EXPECT_NO_THROW(mesh.generate()) << "a CopyingCell is numbered one by one";
  ElementMesh<RectElement> expected(2, 3);
  {
    // Catches the reports that the working elements print during this generate.
    const CoutCapture capture;
    expected.generate();
  }
  EXPECT_EQ(nodesOf(mesh), nodesOf(expected));
}

#ifndef NDEBUG
// The standard library's own checks (_GLIBCXX_ASSERTIONS) would stop a stray index one step later;
// the mesh must stop it first, in element itself.
TEST(ElementMeshDeathTest, ElementAssertsItsIndexConstAndNot) {
  const CoutCapture capture;
  ElementMesh<RectElement> mesh(2, 1);
  const ElementMesh<RectElement>& view = mesh;
  // A 2 x 1 mesh has indices 0 and 1, so 2 is the first past the end; the negative ones would
  // become huge if converted to an unsigned index unchecked.
  for (const std::int32_t index : {2, -1, lowest}) {
    // The pattern looks for the mesh's own function in the assertion text, which a check inside
    // the standard library would not name.
    EXPECT_DEATH(static_cast<void>(mesh.element(index)), "ElementMesh<.*>::element\\(") << index;
    EXPECT_DEATH(static_cast<void>(view.element(index)), "ElementMesh<.*>::element\\(") << index;
  }
}
#endif

// Containers hand over storage on a move only if the allocators are equal or propagate, and they
// convert an allocator to other element types, so equality has to hold across types as well.
TEST(ElementAllocator, AnyTwoCompareEqualForEachReleasesWhatTheOtherGave) {
  EXPECT_TRUE(ElementAllocator<RectElement>() == ElementAllocator<int>());
  EXPECT_TRUE(ElementAllocator<int>() == ElementAllocator<int>());
}

}  // namespace
}  // namespace rectmesh::test
