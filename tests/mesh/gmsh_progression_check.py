"""Checks that GridGeometry's graded lines are the nodes of Gmsh's transfinite "Progression".

For each case, Gmsh meshes one straight line with CELLS + 1 nodes in progression GRADE, and the
program given by --lines prints the library's lines for the same cells, grade and ends.
"""

import argparse
import subprocess
import sys

try:
    import gmsh
except ImportError:
    sys.exit("gmsh_progression_check: the gmsh Python module is missing; "
             "install Debian's python3-gmsh (it belongs to /usr/bin/python3)")

# cells, grade, lower end, upper end
CASES = [
    (5, 1.5, 0.0, 2.0),
    (10, 0.8, -1.0, 3.0),
    (1, 3.0, 2.0, 7.0),
    (40, 1.1, 0.0, 1.0),
    (16, 1.0, 0.5, 4.5),
    (30, 0.93, -10.0, 10.0),
]

# Gmsh works the progression out its own way; its nodes agree to a few parts in 10^9 of the
# length, while a grading read the wrong way round is off by a third or more.
TOLERANCE = 1e-7


def gmsh_nodes(cells, grade, lower, upper):
    gmsh.model.add(f"line{cells}_{grade}")
    start = gmsh.model.geo.addPoint(lower, 0.0, 0.0)
    end = gmsh.model.geo.addPoint(upper, 0.0, 0.0)
    line = gmsh.model.geo.addLine(start, end)
    gmsh.model.geo.mesh.setTransfiniteCurve(line, cells + 1, "Progression", grade)
    gmsh.model.geo.synchronize()
    gmsh.model.mesh.generate(1)
    _, coords, _ = gmsh.model.mesh.getNodes(1, line, includeBoundary=True)
    gmsh.model.remove()
    return sorted(coords[0::3])


def library_lines(program, cells, grade, lower, upper):
    done = subprocess.run([program, str(cells), repr(grade), repr(lower), repr(upper)],
                          capture_output=True, text=True, check=False)
    if done.returncode != 0:
        sys.exit(f"gmsh_progression_check: {program} failed: {done.stderr.strip()}")
    return [float(line) for line in done.stdout.split()]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lines", required=True, help="the graded_lines program")
    arguments = parser.parse_args()
    gmsh.initialize(["gmsh", "-v", "0"])
    failures = []
    try:
        for cells, grade, lower, upper in CASES:
            ours = library_lines(arguments.lines, cells, grade, lower, upper)
            theirs = gmsh_nodes(cells, grade, lower, upper)
            if ours[0] != lower or ours[-1] != upper:
                failures.append(f"{cells} cells, grade {grade}: ends {ours[0]}, {ours[-1]}")
            if len(ours) != len(theirs):
                failures.append(f"{cells} cells, grade {grade}: {len(ours)} lines, "
                                f"Gmsh {len(theirs)} nodes")
                continue
            worst = max(abs(a - b) for a, b in zip(ours, theirs)) / (upper - lower)
            if worst > TOLERANCE:
                failures.append(f"{cells} cells, grade {grade}: off Gmsh's nodes by {worst:g} "
                                "of the length")
    finally:
        gmsh.finalize()
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"{len(CASES) - len(failures)} of {len(CASES)} cases on Gmsh's nodes")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
