// Builds a 3 × 1 mesh of rectangular elements, numbers and prints it, waits for one character on
// standard input, and tears the mesh down.

#include <csignal>
#include <iostream>

#include <rectmesh/elements/element.hpp>
#include <rectmesh/elements/rect_element.hpp>
#include <rectmesh/mesh/element_mesh.hpp>

// Nothing is caught: an allocation failure ends the run abnormally, as std::bad_alloc; the fixed
// dimensions cannot be refused.
int main() {  // NOLINT(bugprone-exception-escape)
#ifdef SIGPIPE
  // A reader that has gone away is a failed write like any other: the stream goes bad and the run
  // still waits, tears down and exits 0, instead of being killed. Should ignoring fail, the
  // default stays; there is nothing better to do.
  static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
#endif
  constexpr int printedElements = 3;

  rectmesh::ElementMesh<rectmesh::RectElement> mesh(3, 1);
  mesh.generate();

  std::cout << "!!!!!!!!!!!!!!!!!" << std::endl;
  for (int index = 0; index < printedElements; ++index) {
    const rectmesh::Element& element = *mesh.element(index);
    element.print();
    std::cout << std::endl;
    std::cout << "matrixes" << std::endl;
  }

  // Any character ends the wait, and so does the end of input.
  std::cin.get();
  return 0;
}
