#!/usr/bin/python3
"""Reads a mesh file with meshio, the formats' common reader, and prints what it holds.

    grid_read_back.py FILE

prints "points N", then "quads M" and one line per quad: its four corners' x and y, in the
order the file gives them, each as repr() prints it (which reads back to the same double). For a
file of hexahedra: "points N" and one line per point, its x, y and z, then "hexahedra M" and one
line per hexahedron, the points of its eight corners (from 0), both in the file's order. For an
SVG: "polygons N" and the line "element-numbers 1 2 ..." of the numbers drawn in the elements.
"""
import sys

try:
    import meshio
except ImportError:
    sys.exit("grid_read_back.py: meshio is missing: install Debian's python3-meshio")


def read_svg(path):
    """An SVG is read by an XML parser: its polygons and the element numbers drawn in them."""
    import xml.etree.ElementTree as ElementTree
    root = ElementTree.parse(path).getroot()
    svg = "{http://www.w3.org/2000/svg}"
    if root.tag != svg + "svg":
        sys.exit("grid_read_back.py: the root is %s, not svg" % root.tag)
    print("polygons", len(root.findall(".//%spolygon" % svg)))
    for group in root.iter(svg + "g"):
        if group.get("class") == "element-numbers":
            print("element-numbers", " ".join(text.text for text in group.iter(svg + "text")))


def main():
    if sys.argv[1].endswith(".svg"):
        read_svg(sys.argv[1])
        return
    mesh = meshio.read(sys.argv[1])
    # A Gmsh file holds its faces' quadrilaterals beside the volume's hexahedra.
    hexahedra = [block.data for block in mesh.cells if block.type == "hexahedron"]
    if hexahedra:
        print("points", len(mesh.points))
        for point in mesh.points:
            print("%r %r %r" % (float(point[0]), float(point[1]), float(point[2])))
        print("hexahedra", sum(len(block) for block in hexahedra))
        for block in hexahedra:
            for cell in block:
                print(" ".join(str(int(corner)) for corner in cell))
        return
    quads = [block.data for block in mesh.cells if block.type == "quad"]
    if len(quads) != 1:
        sys.exit("grid_read_back.py: %d blocks of quads, not 1" % len(quads))
    print("points", len(mesh.points))
    print("quads", len(quads[0]))
    for quad in quads[0]:
        print(" ".join("%r %r" % (float(mesh.points[i][0]), float(mesh.points[i][1])) for i in quad))


main()
