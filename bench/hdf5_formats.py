#!/usr/bin/python3
"""Measures rectmesh-grid's VTKHDF and XDMF files of boxes of hexahedra against what bounds them
and against what a Python user would write instead, in one run:

- the floor: the same bytes copied into a new file in 4 MiB writes and synced, as the program
  syncs its own files;
- h5py writing the same arrays (made beforehand with numpy, not timed) into the same VTKHDF
  layout, synced;
- meshio's XDMF writer writing the same mesh (its arrays made beforehand, not timed), synced;
- the program's peak memory (its maximum resident set).

    /usr/bin/python3 bench/hdf5_formats.py [--program build/release/app/rectmesh-grid]
        [--module build/release/python] [--sides 128,256] [--folders /dev/shm,/var/tmp]
        [--rounds 3]

Each figure is the median of ROUNDS interleaved rounds; the files go to a folder of their own
under each FOLDER, removed afterwards. The peers' arrays come from the rectmesh module (the same
numbers, so the same bytes to write).
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from copy_floor import synced_copy


def run_program(program, side, path):
    """Seconds and peak resident MiB of one rectmesh-grid run writing a side^3 box to path. GNU
    time reads the peak, so that this process's own memory is not counted in it."""
    report = path.with_name("time.txt")
    start = time.perf_counter()
    status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", str(report), program, str(side),
                             str(side), str(side), "-o", str(path)],
                            stdout=subprocess.DEVNULL, check=False).returncode
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit(f"hdf5_formats.py: {program} failed writing {path} (status {status})")
    resident = float(report.read_text().split()[-1]) / 1024.0
    report.unlink()
    return seconds, resident


def synced(path):
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
    finally:
        os.close(fd)


def h5py_vtkhdf(h5py, numpy, arrays, path):
    """Seconds for h5py to write the VTKHDF layout of arrays to path, synced."""
    points, cells, offsets, types, nodes, elements = arrays
    start = time.perf_counter()
    with h5py.File(path, "w", track_order=False) as file:
        root = file.create_group("VTKHDF")
        root.attrs["Version"] = numpy.array([1, 0], dtype=numpy.int64)
        root.attrs["Type"] = numpy.string_("UnstructuredGrid")
        root["NumberOfPoints"] = numpy.array([len(points)], dtype=numpy.int64)
        root["NumberOfCells"] = numpy.array([len(types)], dtype=numpy.int64)
        root["NumberOfConnectivityIds"] = numpy.array([cells.size], dtype=numpy.int64)
        root["Points"] = points
        root["Connectivity"] = cells.reshape(-1)
        root["Offsets"] = offsets
        root["Types"] = types
        root.create_group("PointData")["node"] = nodes
        root.create_group("CellData")["element"] = elements
    synced(path)
    return time.perf_counter() - start


def meshio_xdmf(meshio, mesh, path):
    """Seconds for meshio to write mesh as XDMF (its .h5 beside path), synced."""
    start = time.perf_counter()
    meshio.write(path, mesh, file_format="xdmf")
    for written in path.parent.glob(path.stem + ".*"):
        synced(written)
    return time.perf_counter() - start


def size_of(path):
    return sum(p.stat().st_size for p in path.parent.glob(path.stem + ".*"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default="build/release/app/rectmesh-grid")
    parser.add_argument("--module", default="build/release/python")
    parser.add_argument("--sides", default="128,256")
    parser.add_argument("--folders", default="/dev/shm,/var/tmp")
    parser.add_argument("--rounds", type=int, default=3)
    options = parser.parse_args()
    sys.path.insert(0, options.module)
    try:
        import h5py
        import meshio
        import numpy
        import rectmesh
    except ImportError as missing:
        sys.exit(f"hdf5_formats.py: {missing}: install python3-h5py, python3-meshio and "
                 "python3-numpy, and build the rectmesh module (cmake --build --preset release)")

    print("| box | folder | format | bytes | program s | floor s | program / floor | "
          "Python peer s | peer / program | program peak MiB |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for side in (int(s) for s in options.sides.split(",")):
        grid = rectmesh.Grid(side, side, side)
        points, cells = grid.points, grid.cells
        count = len(cells)
        arrays = (points, cells, numpy.arange(0, 8 * count + 1, 8, dtype=numpy.int64),
                  numpy.full(count, 12, dtype=numpy.uint8),
                  numpy.arange(1, len(points) + 1, dtype=numpy.int64),
                  numpy.arange(1, count + 1, dtype=numpy.int64))
        mesh = meshio.Mesh(numpy.asarray(points), [("hexahedron", numpy.asarray(cells))])
        for folder in options.folders.split(","):
            work = Path(tempfile.mkdtemp(prefix="rectmesh-hdf5-", dir=folder))
            try:
                times = {key: [] for key in ("vtkhdf", "xdmf", "floor-vtkhdf", "floor-xdmf",
                                             "h5py", "meshio")}
                peak = {"vtkhdf": 0.0, "xdmf": 0.0}
                sizes = {}
                for _ in range(options.rounds):
                    for name in ("vtkhdf", "xdmf"):
                        ours = work / f"mesh.{name}"
                        seconds, resident = run_program(options.program, side, ours)
                        times[name].append(seconds)
                        peak[name] = max(peak[name], resident)
                        sizes[name] = size_of(ours)
                        # The floor copies every file of the set.
                        floor = 0.0
                        for written in sorted(work.glob("mesh.*")):
                            copy = work / f"copy{written.suffix}"
                            floor += synced_copy(written, copy)
                            copy.unlink()
                        times[f"floor-{name}"].append(floor)
                        for written in work.glob("mesh.*"):
                            written.unlink()
                    times["h5py"].append(h5py_vtkhdf(h5py, numpy, arrays, work / "peer.vtkhdf"))
                    (work / "peer.vtkhdf").unlink()
                    times["meshio"].append(meshio_xdmf(meshio, mesh, work / "peer.xdmf"))
                    for written in work.glob("peer.*"):
                        written.unlink()
                median = {key: statistics.median(value) for key, value in times.items()}
                for name, peer in (("vtkhdf", "h5py"), ("xdmf", "meshio")):
                    print(f"| {side}^3 | {folder} | {name} | {sizes[name]:,} | "
                          f"{median[name]:.2f} | {median['floor-' + name]:.2f} | "
                          f"{median[name] / median['floor-' + name]:.2f} | {peer} "
                          f"{median[peer]:.2f} | {median[peer] / median[name]:.2f} | "
                          f"{peak[name]:.0f} |", flush=True)
            finally:
                shutil.rmtree(work)
        del grid, points, cells, arrays, mesh


if __name__ == "__main__":
    main()
