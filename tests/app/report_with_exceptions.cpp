// Destroys elements, alone and in a mesh, with exceptions turned on for std::cout, so that the
// program tests can run it with standard output failing: a destruction report must never end it.
// Exits 0 when it gets through with std::cout failed, and 3 when std::cout never failed, for then
// the run has shown nothing.

#include <iostream>

#include <rectmesh/elements/rect_element.hpp>
#include <rectmesh/mesh/element_mesh.hpp>

int main() {  // NOLINT(bugprone-exception-escape): an escape is the fault the tests look for
  std::cout.exceptions(std::ios::badbit);
  { const rectmesh::RectElement element; }
  {
    rectmesh::ElementMesh<rectmesh::RectElement> mesh(2, 1);
    mesh.generate();
  }
  if (!std::cout.bad()) {
    std::cerr << "standard output did not fail: run this with it at /dev/full or closed\n";
    return 3;
  }
  return 0;
}
