#!/usr/bin/python3
"""Weak scaling of rectmesh-grid under mpirun on this machine: P ranks writing one binary VTU of
P times n hexahedra together, against one rank writing n, and each against the floor, the same
bytes copied into a new file in 4 MiB writes and synced, in one interleaved run.

    /usr/bin/python3 bench/mpi_weak_scaling.py [--program build/release/app/rectmesh-grid]
        [--mpiexec mpiexec] [--side 128] [--ranks 1,2,4,8] [--folder /dev/shm] [--rounds 3]
        [--format vtu]

A rank's n cells are a side^3 box; P ranks' box is side x side x (P side). Each figure is the
median of ROUNDS rounds; a run's time includes mpirun's start of the ranks and MPI's own start,
which "start" gives: the same ranks writing a mesh of one cell.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from copy_floor import synced_copy


def environment():
    env = dict(os.environ)
    env["OMPI_ALLOW_RUN_AS_ROOT"] = "1"
    env["OMPI_ALLOW_RUN_AS_ROOT_CONFIRM"] = "1"
    return env


def timed(command):
    start = time.perf_counter()
    status = subprocess.run(command, stdout=subprocess.DEVNULL, env=environment(),
                            check=False).returncode
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit(f"mpi_weak_scaling.py: {' '.join(command)} failed (status {status})")
    return seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default="build/release/app/rectmesh-grid")
    parser.add_argument("--mpiexec", default="mpiexec")
    parser.add_argument("--side", type=int, default=128)
    parser.add_argument("--ranks", default="1,2,4,8")
    parser.add_argument("--folder", default="/dev/shm")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--format", default="vtu")
    options = parser.parse_args()
    ranks = [int(p) for p in options.ranks.split(",")]
    side = options.side
    work = Path(tempfile.mkdtemp(prefix="rectmesh-weak-", dir=options.folder))
    times = {p: [] for p in ranks}
    floors = {p: [] for p in ranks}
    starts = {p: [] for p in ranks}
    sizes = {}
    try:
        for _ in range(options.rounds):
            for p in ranks:
                out = work / f"mesh.{options.format}"
                launch = [options.mpiexec, "-n", str(p), "--oversubscribe"]
                starts[p].append(timed(launch + [options.program, "1", "1", "1", "-o",
                                                 str(work / "start.vtu")]))
                times[p].append(timed(launch + [options.program, str(side), str(side),
                                                str(p * side), "--binary", "-o", str(out)]))
                sizes[p] = out.stat().st_size
                floors[p].append(synced_copy(out, work / "copy"))
                (work / "copy").unlink()
                out.unlink()
            (work / "start.vtu").unlink()
    finally:
        for leftover in work.iterdir():
            leftover.unlink()
        work.rmdir()
    median = {p: statistics.median(times[p]) for p in ranks}
    one = median[ranks[0]]
    print(f"| ranks | hexahedra | bytes | start s | run s | against {ranks[0]} rank | "
          "floor s | run / floor | hexahedra per second per rank |")
    print("|---|---|---|---|---|---|---|---|---|")
    for p in ranks:
        cells = side * side * side * p
        floor = statistics.median(floors[p])
        print(f"| {p} | {cells:,} | {sizes[p]:,} | {statistics.median(starts[p]):.2f} | "
              f"{median[p]:.2f} | {median[p] / one:.2f} | {floor:.2f} | "
              f"{median[p] / floor:.2f} | {cells / median[p] / p:.3g} |", flush=True)


if __name__ == "__main__":
    main()
