#pragma once

#include <concepts>
#include <iostream>
#include <istream>

#include <rectmesh/elements/rect_element.hpp>
#include <rectmesh/mesh/element_mesh.hpp>

namespace rectmesh {

/// The rectmesh program's run over elements of type T: builds a 3 × 1 mesh, numbers it, prints it
/// on std::cout, waits for one character of input (or its end) and tears the mesh down. Returns
/// the exit status.
///
/// A template so that the allocation fault sweep can run this very code over elements that count
/// their constructions. Nothing is caught: an allocation failure escapes as std::bad_alloc; the
/// fixed dimensions cannot be refused.
template <MeshElement T>
requires std::derived_from<T, Element>
int runProgram(std::istream& input) {
  constexpr int printedElements = 3;

  ElementMesh<T> mesh(3, 1);
  mesh.generate();

  std::cout << "!!!!!!!!!!!!!!!!!" << std::endl;
  for (int index = 0; index < printedElements; ++index) {
    const Element& element = *mesh.element(index);
    element.print();
    std::cout << std::endl;
    std::cout << "matrixes" << std::endl;
  }

  // Any character ends the wait, and so does the end of input.
  input.get();
  return 0;
}

/// The rectmesh program as shipped: RectElement, standard input, and a vanished reader of standard
/// output treated as a failed write rather than a fatal signal.
int runRectmesh();

}  // namespace rectmesh
