#!/usr/bin/python3
"""Times Debian's meshio writing a 1000 x 1000 mesh of quadrilaterals, the size of the writers'
benchmark, from NumPy arrays already in memory, in the text formats rectmesh writes too.

    /usr/bin/python3 bench/meshio_peer.py [--folder /dev/shm] [--side 1000]

Prints one line per format: seconds of the one write, bytes written and MB/s. The files go to
a folder of their own under FOLDER (a tmpfs by default, so that no disk bounds the time), removed
afterwards.
"""

import argparse
import shutil
import tempfile
import time
from pathlib import Path

import meshio
import numpy

# meshio's name of each format and the file it writes, as rectmesh-grid would name it.
FORMATS = [
    ("VTU, ASCII", "vtu", "mesh.vtu", {"binary": False}),
    ("legacy VTK, ASCII", "vtk", "mesh.vtk", {"binary": False}),
    ("MSH 4.1, ASCII", "gmsh", "mesh.msh", {"binary": False}),
    ("Abaqus", "abaqus", "mesh.inp", {}),
]


def grid(side):
    """The unit square cut into side x side quadrilaterals, nodes numbered by rows."""
    lines = numpy.linspace(0.0, 1.0, side + 1)
    x, y = numpy.meshgrid(lines, lines)
    points = numpy.column_stack([x.ravel(), y.ravel(), numpy.zeros(x.size)])
    first = (numpy.arange(side)[:, None] * (side + 1) + numpy.arange(side)[None, :]).ravel()
    quads = numpy.column_stack([first, first + 1, first + side + 2, first + side + 1])
    return meshio.Mesh(points, [("quad", quads)])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--folder", default="/dev/shm", help="where the files are written")
    parser.add_argument("--side", type=int, default=1000, help="elements along each side")
    arguments = parser.parse_args()
    mesh = grid(arguments.side)
    folder = Path(tempfile.mkdtemp(prefix="meshio-peer-", dir=arguments.folder))
    try:
        print(f"meshio {meshio.__version__}, {arguments.side} x {arguments.side} quadrilaterals")
        for name, file_format, file_name, options in FORMATS:
            path = folder / file_name
            start = time.perf_counter()
            meshio.write(path, mesh, file_format=file_format, **options)
            seconds = time.perf_counter() - start
            size = path.stat().st_size
            print(f"{name}: {seconds:.2f} s, {size} bytes, {size / seconds / 1e6:.0f} MB/s")
            path.unlink()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
