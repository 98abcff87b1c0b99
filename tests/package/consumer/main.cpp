// Someone else's program on the mesh library: builds, numbers, reads and moves a 2 x 3 mesh, and
// exits 0 only if every figure is the row-by-row rule's and the version header the project's.

#include <cstdint>
#include <cstring>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <utility>

#include <rectmesh/elements/rect_element.hpp>
#include <rectmesh/mesh/element_mesh.hpp>
#include <rectmesh/version.hpp>

namespace {

using Mesh = rectmesh::ElementMesh<rectmesh::RectElement>;

// A failed expectation only adds to this count, so one run reports every mismatch it reaches
// before main turns the count into the exit code.
int failures = 0;

void expect(bool holds, const char* what) {
  if (!holds) {
    std::cerr << "consumer: not as expected: " << what << std::endl;
    ++failures;
  }
}

// Nodes of element index of a mesh `columns` wide under the row-by-row rule.
rectmesh::NodeArray rowByRow(std::int32_t index, std::int32_t columns) {
  // The division must come first, since it drops the column and leaves the row. Index 4 with 3
  // columns: 4 / 3 = 1 row of 4 nodes, then column 1, plus 1 as nodes count from 1, gives 6 and
  // the nodes {6, 7, 11, 10}.
  const std::int32_t lowerLeft = index / columns * (columns + 1) + index % columns + 1;
  return {lowerLeft, lowerLeft + 1, lowerLeft + columns + 2, lowerLeft + columns + 1};
}

rectmesh::NodeArray nodesOf(const rectmesh::RectElement& element) {
  rectmesh::NodeArray nodes{};
  element.getNodes(nodes);
  return nodes;
}

void checkVersion() {
  const std::string fromMacros = std::to_string(RECTMESH_VERSION_MAJOR) + "." +
                                 std::to_string(RECTMESH_VERSION_MINOR) + "." +
                                 std::to_string(RECTMESH_VERSION_PATCH);
  expect(fromMacros == RECTMESH_EXPECTED_VERSION, "the version macros give the project version");
  // strcmp compares the characters; == on two C strings would compare addresses.
  expect(std::strcmp(rectmesh::VersionString, RECTMESH_EXPECTED_VERSION) == 0,
         "VersionString is the project version");
  expect(rectmesh::VersionMajor == RECTMESH_VERSION_MAJOR &&
             rectmesh::VersionMinor == RECTMESH_VERSION_MINOR &&
             rectmesh::VersionPatch == RECTMESH_VERSION_PATCH,
         "the constants agree with the macros");
}

void checkMesh() {
  Mesh mesh(2, 3);
  mesh.generate();
  expect(mesh.rows() == 2 && mesh.columns() == 3, "rows() and columns()");
  // Three rows of four nodes bound the 2 x 3 elements, hence 12.
  expect(mesh.elementCount() == 6 && mesh.nodeCount() == 12, "elementCount() and nodeCount()");
  expect(nodesOf(*mesh.element(4)) == rectmesh::NodeArray{6, 7, 11, 10}, "element(4)");
  expect(nodesOf(mesh.at(5)) == rectmesh::NodeArray{7, 8, 12, 11}, "at(5)");
  bool refused = false;
  try {
    // Index 6 is one past the last element. Another exception type would pass this handler and end
    // the run through main's.
    static_cast<void>(mesh.at(6));
  } catch (const std::out_of_range&) {
    refused = true;
  }
  expect(refused, "at(6) throws std::out_of_range");

  std::int32_t index = 0;
  for (const rectmesh::RectElement& element : mesh.elements()) {
    expect(nodesOf(element) == rowByRow(index, 3), "elements() in index order");
    ++index;
  }
  // The loop alone would also pass on a range that is too short or empty.
  expect(index == 6, "elements() holds every element");

  Mesh moved(std::move(mesh));
  // NOLINTNEXTLINE(bugprone-use-after-move,clang-analyzer-cplusplus.Move): the state under test
  expect(mesh.elementCount() == 0 && mesh.elements().empty(), "a moved-from mesh is empty");
  // Starting at 1 x 1 means that a row count of 2 below can only have come from the move.
  Mesh assigned(1, 1);
  assigned = std::move(moved);
  const Mesh& view = assigned;
  expect(view.rows() == 2 && nodesOf(view.elements().back()) == rowByRow(5, 3),
         "a mesh moved twice keeps its elements");
}

}  // namespace

// The function-level try turns a standard exception from either check into a message and exit code
// 1.
int main() try {
  checkVersion();
  checkMesh();
  return failures == 0 ? 0 : 1;
} catch (const std::exception& error) {
  std::cerr << "consumer: " << error.what() << std::endl;
  return 1;
}
