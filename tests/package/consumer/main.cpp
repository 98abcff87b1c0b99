// Numbers a 2 x 2 mesh through the installed headers and library; exits 0 when the numbers are
// those of the row-by-row rule.

#include <rectmesh/elements/rect_element.hpp>
#include <rectmesh/mesh/element_mesh.hpp>

int main() {
  rectmesh::ElementMesh<rectmesh::RectElement> mesh(2, 2);
  mesh.generate();
  rectmesh::NodeArray last{};
  mesh.element(3)->getNodes(last);
  return last == rectmesh::NodeArray{5, 6, 9, 8} ? 0 : 1;
}
