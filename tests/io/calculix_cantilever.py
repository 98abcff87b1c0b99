"""Proves rectmesh-grid's Abaqus files with CalculiX: a slender cantilever plate, clamped on the
node set left and loaded by a pressure on the surface top, must bend as beam theory says.

    /usr/bin/python3 calculix_cantilever.py --grid RECTMESH_GRID --ccx CCX --work-dir DIR

Each mesh is written by rectmesh-grid under the rows and the columns rule; the test appends the
analysis (material, plane stress section, clamp, pressure through the surface, printed
displacements and reactions) and runs ccx. It holds:
- the tip deflection against Timoshenko's beam, within a tolerance that tightens with the mesh,
  the error falling at least threefold with each halving of the elements (CPS4 is fully
  integrated and too stiff in bending on coarse meshes, but converges at second order);
- the clamp's reaction against the load on the whole top (every element along it loaded), on
  meshes whose top sets need one line, a line and one entry, two lines and one entry;
- every node's displacement alike under both rules, by where the node stands.
Exits 1 naming every failure, or naming the Debian package to install when ccx is missing.
"""

import argparse
import pathlib
import re
import shutil
import subprocess
import sys

LENGTH = 10.0
HEIGHT = 1.0
THICKNESS = 1.0
YOUNG = 1000.0
# With a Poisson's ratio, the clamp (both displacements held over the whole height) keeps the
# wall from contracting, and the plate ends about 2 % stiffer than any beam: observed 0.1479
# against Timoshenko's 0.1516 for 0.3, extrapolated from the meshes below. Without one, the
# clamp is the beam's.
POISSON = 0.0
PRESSURE = 0.01
RULES = ("rows", "columns")

# Rows, columns and the largest relative error of the tip deflection allowed. Observed: 3.05 %,
# 0.78 %, 0.20 % (2 x 20: 11.2 %, locked).
CONVERGENCE_MESHES = ((4, 40, 0.04), (8, 80, 0.01), (16, 160, 0.003))
# Top sets of 16 (one line), 17 and 33 elements.
LOAD_MESHES = ((1, 16), (1, 17), (1, 33))


class Failure(Exception):
    pass


def timoshenko_tip_deflection():
    """A cantilever under a uniform load q: q L^4 / (8 E I) in bending, q L^2 / (2 k G A) in
    shear."""
    load = PRESSURE * THICKNESS
    inertia = THICKNESS * HEIGHT**3 / 12
    shear_modulus = YOUNG / (2 * (1 + POISSON))
    bending = load * LENGTH**4 / (8 * YOUNG * inertia)
    shear = load * LENGTH**2 / (2 * (5 / 6) * shear_modulus * HEIGHT * THICKNESS)
    return bending + shear


def analysis(nodes):
    return f"""*Nset, nset=every_node, generate
1, {nodes}, 1
*Material, name=plate
*Elastic
{YOUNG!r}, {POISSON!r}
*Solid Section, elset=domain, material=plate
{THICKNESS!r}
*Boundary
left, 1, 2
*Step
*Static
*Dsload
top, P, {PRESSURE!r}
*Node print, nset=every_node
U
*Node print, nset=left, totals=only
RF
*End step
"""


def node_positions(inp):
    """Node number to (x, y), from the *Node block."""
    positions = {}
    in_nodes = False
    for line in inp.splitlines():
        if line.startswith("*"):
            in_nodes = line.strip().lower() == "*node"
        elif in_nodes:
            number, x, y = line.split(",")
            positions[int(number)] = (float(x), float(y))
    return positions


def read_dat(path):
    """Displacements by node and the total reaction at the clamp, from ccx's .dat file."""
    displacements = {}
    reaction = None
    block = None
    for line in path.read_text().splitlines():
        if line.lstrip().startswith("displacements"):
            block = "u"
        elif line.lstrip().startswith("total force"):
            block = "rf"
        elif line.strip():
            values = line.split()
            if block == "u" and len(values) == 4:
                displacements[int(values[0])] = (float(values[1]), float(values[2]))
            elif block == "rf" and len(values) == 3:
                reaction = (float(values[0]), float(values[1]))
                block = None
    if not displacements or reaction is None:
        raise Failure(f"{path}: no displacements or no reaction printed")
    return displacements, reaction


def solve(args, rows, columns, rule):
    """Writes the mesh, runs ccx on it; the displacements by position and the reaction."""
    name = f"cantilever-{rows}x{columns}-{rule}"
    inp_path = args.work_dir / f"{name}.inp"
    command = [args.grid, str(rows), str(columns), "--box", f"0,0,{LENGTH!r},{HEIGHT!r}", "--rule",
               rule, "--quiet", "-o", str(inp_path)]
    subprocess.run(command, check=True)
    inp = inp_path.read_text()
    positions = node_positions(inp)
    inp_path.write_text(inp + analysis(len(positions)))
    for old in args.work_dir.glob(f"{name}.dat"):
        old.unlink()
    run = subprocess.run([args.ccx, "-i", name], cwd=args.work_dir, capture_output=True,
                         text=True, check=False)
    output = run.stdout + run.stderr
    complaints = [line for line in output.splitlines() if re.search(r"\*(ERROR|WARNING)", line)]
    if run.returncode != 0 or complaints or "Job finished" not in output:
        raise Failure(f"{name}: ccx exited with {run.returncode}:\n" +
                      "\n".join(complaints or output.splitlines()[-20:]))
    displacements, reaction = read_dat(args.work_dir / f"{name}.dat")
    by_position = {positions[node]: u for node, u in displacements.items()}
    return by_position, reaction


def check_reaction(reaction, columns, what):
    # ccx leaves out of the reactions the load put straight on a held node: half a face's worth
    # at the clamped top corner.
    expected = PRESSURE * THICKNESS * (LENGTH - LENGTH / columns / 2)
    if abs(reaction[1] - expected) > 1e-6 * expected or abs(reaction[0]) > 1e-9:
        raise Failure(f"{what}: the clamp holds {reaction}, the load on the top is "
                      f"(0, {expected!r}) less the share of the held corner")


def check_same_field(fields, what):
    rows_field, columns_field = (fields[rule] for rule in RULES)
    if rows_field.keys() != columns_field.keys():
        raise Failure(f"{what}: the two rules' nodes stand at different places")
    scale = max(abs(u[1]) for u in rows_field.values())
    for position, u in rows_field.items():
        v = columns_field[position]
        if max(abs(u[0] - v[0]), abs(u[1] - v[1])) > 2e-6 * scale:
            raise Failure(f"{what}: at {position} the rows rule gives {u}, the columns rule {v}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--grid", required=True)
    parser.add_argument("--ccx", default="")
    parser.add_argument("--work-dir", required=True, type=pathlib.Path)
    args = parser.parse_args()
    if not args.ccx or args.ccx.endswith("NOTFOUND") or not shutil.which(args.ccx):
        sys.exit("calculix_cantilever: the ccx program was not found: install the Debian package "
                 "calculix-ccx")
    args.work_dir.mkdir(parents=True, exist_ok=True)

    reference = timoshenko_tip_deflection()
    print(f"Timoshenko's tip deflection: {reference:.6g}")
    failures = []
    errors = []
    for rows, columns, tolerance in CONVERGENCE_MESHES:
        what = f"{rows} x {columns}"
        try:
            fields = {}
            for rule in RULES:
                fields[rule], reaction = solve(args, rows, columns, rule)
                check_reaction(reaction, columns, f"{what} {rule}")
            check_same_field(fields, what)
            tip = -fields["rows"][(LENGTH, HEIGHT / 2)][1]
            error = abs(tip - reference) / reference
            print(f"{what}: tip deflection {tip:.6g}, {100 * error:.2f} % from Timoshenko's "
                  f"(allowed {100 * tolerance:g} %)")
            if error > tolerance:
                raise Failure(f"{what}: tip deflection {tip!r}, Timoshenko's {reference!r}: "
                              f"{100 * error:.2f} % off, more than {100 * tolerance:g} %")
            if errors and error > errors[-1] / 3:
                raise Failure(f"{what}: the error {100 * error:.3f} % is not a third of the "
                              f"coarser mesh's {100 * errors[-1]:.3f} %")
            errors.append(error)
        except Failure as failure:
            failures.append(str(failure))
    for rows, columns in LOAD_MESHES:
        what = f"{rows} x {columns}"
        try:
            fields = {}
            for rule in RULES:
                fields[rule], reaction = solve(args, rows, columns, rule)
                check_reaction(reaction, columns, f"{what} {rule}")
            check_same_field(fields, what)
            print(f"{what}: the clamp holds the load on all {columns} elements of the top")
        except Failure as failure:
            failures.append(str(failure))
    for failure in failures:
        print(f"FAILED {failure}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
