#include "rectmesh_program.hpp"

#include <csignal>
#include <iostream>

#include <rectmesh/elements/rect_element.hpp>

namespace rectmesh {

int runRectmesh() {
#ifdef SIGPIPE
  // A reader that has gone away is a failed write like any other: the stream goes bad and the run
  // still waits, tears down and exits 0, instead of being killed. Should ignoring fail, the
  // default stays; there is nothing better to do.
  static_cast<void>(std::signal(SIGPIPE, SIG_IGN));
#endif
  return runProgram<RectElement>(std::cin);
}

}  // namespace rectmesh
