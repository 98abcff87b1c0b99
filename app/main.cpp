// Builds a 3 × 1 mesh of rectangular elements, numbers and prints it, waits for one character on
// standard input, and tears the mesh down.

#include "rectmesh_program.hpp"

// Nothing is caught: an allocation failure ends the run abnormally, as std::bad_alloc.
int main() {  // NOLINT(bugprone-exception-escape)
  return rectmesh::runRectmesh();
}
