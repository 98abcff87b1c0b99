#!/usr/bin/python3
"""Measures the rectmesh module, as ratios taken in one run, on a box of SIZE^3 hexahedra:

- memory: what making its points and cells grows the process by (resident set, read before and
  after in a fresh interpreter), over the arrays' own bytes; at most 1.15;
- speed: a plain numpy construction of the same arrays (meshgrid and broadcasting, checked equal)
  over the module's; at least 3;
- the GIL: two writes of the box as ASCII VTU to /dev/null, each formatted on one thread, on two
  Python threads at once, over one such write alone; well under 2.

    PYTHONPATH=build/release/python /usr/bin/python3 bench/python_module.py [--size 256]
        [--repeat 3] [--check]

Each time is the best of REPEAT. --check exits 1 when a ratio misses its bound.
"""

import argparse
import subprocess
import sys
import threading
import time

import numpy as np

import rectmesh

MEMORY_BOUND = 1.15
SPEED_BOUND = 3.0
WRITES_BOUND = 2.0

# Run in a fresh interpreter, so that nothing freed before is reused: prints the growth of the
# resident set and the arrays' bytes.
MEMORY_CHILD = """
import sys
import rectmesh

def resident():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * {page}

size = int(sys.argv[1])
grid = rectmesh.Grid(size, size, size)
before = resident()
points, cells = grid.points, grid.cells
after = resident()
print(after - before, points.nbytes + cells.nbytes)
"""


def numpy_box(size):
    """The points and hexahedra of a box of unit cells, numbered x fastest, as numpy makes them:
    a meshgrid of the lines, and each cell's corners as its lowest node plus their offsets."""
    lines = np.arange(size + 1, dtype=np.float64)
    z, y, x = np.meshgrid(lines, lines, lines, indexing="ij")
    points = np.stack([x.ravel(), y.ravel(), z.ravel()], axis=1)
    row, layer = size + 1, (size + 1) ** 2
    cell = np.arange(size, dtype=np.int64)
    lowest = (cell[:, None, None] * layer + cell[None, :, None] * row
              + cell[None, None, :]).ravel()
    offsets = np.array([0, 1, 1 + row, row, layer, layer + 1, layer + 1 + row, layer + row],
                       dtype=np.int64)
    cells = lowest[:, None] + offsets[None, :]
    return points, cells


def module_box(size):
    grid = rectmesh.Grid(size, size, size)
    return grid.points, grid.cells


def best(repeat, work):
    """The shortest of repeat runs of work, and what its last run returned."""
    times = []
    result = None
    for _ in range(repeat):
        result = None
        start = time.perf_counter()
        result = work()
        times.append(time.perf_counter() - start)
    return min(times), result


def memory_ratio(size):
    import resource  # pylint: disable=import-outside-toplevel
    child = MEMORY_CHILD.format(page=resource.getpagesize())
    output = subprocess.run([sys.executable, "-c", child, str(size)], capture_output=True,
                            text=True, check=True).stdout.split()
    growth, arrays = (int(value) for value in output)
    return growth / arrays, growth, arrays


def writes_ratio(size, repeat):
    grid = rectmesh.Grid(size, size, size)

    def one():
        grid.write("/dev/null", format="vtu", threads=1)

    def two():
        threads = [threading.Thread(target=one) for _ in range(2)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()

    alone, _ = best(repeat, one)
    together, _ = best(repeat, two)
    return together / alone, alone, together


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--size", type=int, default=256, help="cells along each axis")
    parser.add_argument("--write-size", type=int, default=160,
                        help="cells along each axis of the box written")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--check", action="store_true", help="exit 1 when a bound is missed")
    options = parser.parse_args()
    size = options.size

    memory, growth, arrays = memory_ratio(size)
    module_time, made = best(options.repeat, lambda: module_box(size))
    del made
    numpy_time, expected = best(options.repeat, lambda: numpy_box(size))
    points, cells = module_box(size)
    if not (np.array_equal(points, expected[0]) and np.array_equal(cells, expected[1])):
        print("the module's arrays are not numpy's", file=sys.stderr)
        return 1
    del points, cells, expected
    writes, alone, together = writes_ratio(options.write_size, options.repeat)

    print(f"box of {size}^3 hexahedra: points and cells {arrays / 2**20:.0f} MiB")
    rows = [
        ("resident growth / arrays' bytes", memory, f"<= {MEMORY_BOUND}", memory <= MEMORY_BOUND,
         f"{growth / 2**20:.0f} MiB for {arrays / 2**20:.0f} MiB"),
        ("numpy's time / the module's", numpy_time / module_time, f">= {SPEED_BOUND}",
         numpy_time / module_time >= SPEED_BOUND,
         f"{numpy_time:.3f} s against {module_time:.3f} s"),
        (f"two writes at once / one ({options.write_size}^3, ASCII VTU)", writes,
         f"< {WRITES_BOUND}", writes < WRITES_BOUND, f"{together:.3f} s against {alone:.3f} s"),
    ]
    for name, ratio, bound, met, figures in rows:
        print(f"{name:45} {ratio:6.2f}  ({bound}: {'met' if met else 'MISSED'}; {figures})")
    return 1 if options.check and not all(row[3] for row in rows) else 0


if __name__ == "__main__":
    sys.exit(main())
