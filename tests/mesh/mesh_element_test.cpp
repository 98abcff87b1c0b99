// What the mesh accepts as an element type, checked at compile time.

#include <rectmesh/mesh/element_mesh.hpp>

#include <gtest/gtest.h>

#include <algorithm>

#include <rectmesh/elements/rect_element.hpp>

namespace rectmesh::test {
namespace {

struct WithoutSetNodes {};

struct WithoutDefaultConstruction {
  explicit WithoutDefaultConstruction(int /*unused*/) {}
  void setNodes(NodesIn /*in*/) {}
};

// Deleting the copies also keeps the compiler from declaring moves, so this type can be neither
// copied nor moved.
struct WithoutCopies {
  WithoutCopies() = default;
  WithoutCopies(const WithoutCopies&) = delete;
  WithoutCopies& operator=(const WithoutCopies&) = delete;
  ~WithoutCopies() = default;
  void setNodes(NodesIn /*in*/) {}
};

// Can be copied into a new object but not over an existing one, which separates the need for
// assignment from the need for copy construction.
struct WithoutAssignment {
  WithoutAssignment() = default;
  WithoutAssignment(const WithoutAssignment&) = default;
  WithoutAssignment& operator=(const WithoutAssignment&) = delete;
  ~WithoutAssignment() = default;
  void setNodes(NodesIn /*in*/) {}
};

// Has a setNodes, but its parameter cannot be made from a NodesIn, so the name alone does not
// satisfy the concept.
struct TakingTheWrongNodes {
  void setNodes(double /*in*/) {}
};

// A minimal element that is not an Element at all.
struct PlainRecord {
  NodeArray nodes{};
  void setNodes(NodesIn in) { std::copy(in.begin(), in.end(), nodes.begin()); }
};

// Turns naming ElementMesh<T> into a yes or no answer: a violated constraint makes the requirement
// false instead of stopping compilation.
template <typename T>
concept MeshOf = requires {
  typename ElementMesh<T>;
};

static_assert(MeshElement<RectElement>);
static_assert(MeshElement<PlainRecord>);
static_assert(!MeshElement<int>);
static_assert(!MeshElement<WithoutSetNodes>);
static_assert(!MeshElement<WithoutDefaultConstruction>);
static_assert(!MeshElement<WithoutCopies>);
static_assert(!MeshElement<WithoutAssignment>);
static_assert(!MeshElement<TakingTheWrongNodes>);

static_assert(MeshOf<RectElement>);
static_assert(!MeshOf<int>, "ElementMesh itself is constrained");
static_assert(!MeshOf<WithoutSetNodes>);

// The second element of a one-column mesh starts one node row up, at 1 + 2 = 3, which gives 3, 4
// below and 5, 6 above, listed counter-clockwise.
TEST(MeshElement, AnyTypeWithTheNeededOperationsMakesAMesh) {
  ElementMesh<PlainRecord> mesh(2, 1);
  mesh.generate();
  EXPECT_EQ(mesh.element(1)->nodes, (NodeArray{3, 4, 6, 5}));
}

}  // namespace
}  // namespace rectmesh::test
