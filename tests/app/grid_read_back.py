#!/usr/bin/python3
"""Reads a mesh file with meshio, the formats' common reader, and prints what it holds.

    grid_read_back.py FILE

prints "points N", then "quads M" and one line per quad: its four corners' x and y, in the
order the file gives them, each as repr() prints it (which reads back to the same double).
"""
import sys

try:
    import meshio
except ImportError:
    sys.exit("grid_read_back.py: meshio is missing: install Debian's python3-meshio")


def main():
    mesh = meshio.read(sys.argv[1])
    quads = [block.data for block in mesh.cells if block.type == "quad"]
    if len(quads) != 1:
        sys.exit("grid_read_back.py: %d blocks of quads, not 1" % len(quads))
    print("points", len(mesh.points))
    print("quads", len(quads[0]))
    for quad in quads[0]:
        print(" ".join("%r %r" % (float(mesh.points[i][0]), float(mesh.points[i][1])) for i in quad))


main()
