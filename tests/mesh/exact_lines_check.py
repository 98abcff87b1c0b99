"""Checks that every node line is the double nearest its exact value, bit for bit.

The exact line k of n is lower + (upper - lower) (g^k - 1) / (g^n - 1), or k / n of the way for a
grade of 1, with the given doubles taken as the exact rationals they are; Python's Fraction works
it out exactly and float() rounds it to the nearest double, ties to even. The program given by
--lines prints the library's lines for each case, from GridGeometry's columns and rows and from
AxisLines (the lines of StructuredGrid and StructuredBox).
"""

import argparse
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor
from fractions import Fraction

GRADES = [1.0, 2.0, 1.5, 1.1, 0.5, 1.05, 3.0, 0.9, 1.0 + 2.0**-20]
BOXES = [(0.0, 15.0), (-1.0, 1.0), (0.0, 1.0), (1e-3, 7.0), (1e10, 1e10 + 1.0)]
CELLS = [1, 2, 3, 4, 5, 7, 10, 16, 25, 40]

# Lines exactly halfway between two doubles, which round to the even one: k / 8 of four units in
# the last place above 1 (odd k), and below -1; 1/4 of the way for 2 cells graded 3, 1/10 for 4.
TIES = [
    (8, 1.0, 1.0, 1.0 + 4 * 2.0**-52),
    (4, 1.0, -1.0 - 2 * 2.0**-52, -1.0),
    (2, 3.0, 1.0, 1.0 + 2 * 2.0**-52),
    (4, 3.0, 1.0, 1.0 + 5 * 2.0**-52),
    (4, 3.0, 2.0**53 - 64, 2.0**53 - 59),
]

# Longer axes: more than one digit of 256 in a line's number; powers beyond 2^800, which keep
# exponents of their own; gradings whose g^n - 1 is too long to settle a line exactly; and cells
# that round away at the narrow end, refused.
LONG = [
    (300, 1.001, 0.0, 1.0),
    (1000, 0.9999, -2.0, 3.0),
    (900, 2.0, 0.0, 1.0),
    (1500, 1.5, 0.0, 1.0),
    (900, 0.5, -1.0, 1.0),
]

SOURCES = ["grid-x", "grid-y", "axis"]


def exact_lines(cells, grade, lower, upper):
    low, high, ratio = Fraction(lower), Fraction(upper), Fraction(grade)
    lines = []
    last = ratio**cells - 1
    power = Fraction(1)
    for k in range(cells + 1):
        fraction = Fraction(k, cells) if grade == 1.0 else (power - 1) / last
        lines.append(float(low + (high - low) * fraction))
        power *= ratio
    return lines


# Returns the lines, or None when the library refuses cells too small to represent.
def library_lines(program, case, source):
    cells, grade, lower, upper = case
    done = subprocess.run([program, str(cells), repr(grade), repr(lower), repr(upper), source],
                          capture_output=True, text=True, check=False)
    if done.returncode != 0:
        if "too small to represent" in done.stderr or "too narrow" in done.stderr:
            return None
        sys.exit(f"exact_lines_check: {program} failed: {done.stderr.strip()}")
    return [float(line) for line in done.stdout.split()]


def check(program, case):
    expected = exact_lines(*case)
    collapsed = any(a >= b for a, b in zip(expected, expected[1:]))
    failures = []
    for source in SOURCES:
        ours = library_lines(program, case, source)
        if ours is None or collapsed:
            if (ours is None) != collapsed:
                failures.append(f"{case} {source}: " + ("refused, though the nearest doubles "
                                "are apart" if ours is None else "accepted, though two nearest "
                                "doubles are the same"))
            continue
        if len(ours) != len(expected):
            failures.append(f"{case} {source}: {len(ours)} lines, {len(expected)} expected")
            continue
        for k, (line, nearest) in enumerate(zip(ours, expected)):
            if line.hex() != nearest.hex():
                failures.append(f"{case} {source}: line {k} = {line!r} ({line.hex()}), the "
                                f"nearest double is {nearest!r} ({nearest.hex()})")
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lines", required=True, help="the graded_lines program")
    arguments = parser.parse_args()
    cases = [(cells, grade, lower, upper) for grade in GRADES for lower, upper in BOXES
             for cells in CELLS] + TIES + LONG
    with ThreadPoolExecutor(max_workers=4) as pool:
        results = list(pool.map(lambda case: check(arguments.lines, case), cases))
    failures = [failure for result in results for failure in result]
    for failure in failures[:40]:
        print(failure, file=sys.stderr)
    print(f"{len(cases)} cases, {len(failures)} faults")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
