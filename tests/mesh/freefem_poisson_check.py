"""Solves Poisson's problem with FreeFem++ on triangles and tetrahedra of the closed forms.

The program given by --write-msh writes each case as a Gmsh MSH 2.2 file, its sides as the
physical groups 1 .. 2D; FreeFem++ reads it with gmshload or gmshload3 (load "gmsh"), whose
boundary labels are the physical groups, and freefem_poisson2d.edp or freefem_poisson3d.edp
solve the problem on it and on FreeFem++'s own square or cube (see the scripts). Every axis order
is a case: the numbering must not change the mesh FreeFem++ sees.

The scripts take the mesh as -mesh FILE, so they run as they are on any MSH 2.2 file of the unit
square or cube with these groups. With --grid the same problems are solved on the files
rectmesh-grid writes itself, `--cells triangle` or `--cells tetra` with `--format msh2`, over
several rules and graded boxes; the Dirichlet data go on the sides by their group numbers.
"""

import argparse
import os
import pathlib
import subprocess
import sys

INSTALL = ("install Debian's freefem++ and libfreefem++ (tools/install-deps.sh test installs "
           "them)")

# type, axis order, cells per axis
CASES = [
    ("triangle", "xy", (5, 4)),
    ("triangle", "yx", (5, 4)),
    ("triangle", "xy", (1, 1)),
    ("tetra", "xyz", (3, 2, 4)),
    ("tetra", "xzy", (3, 2, 4)),
    ("tetra", "yxz", (2, 3, 2)),
    ("tetra", "yzx", (2, 3, 2)),
    ("tetra", "zxy", (1, 2, 3)),
    ("tetra", "zyx", (1, 1, 1)),
]

# The program's command lines after the sizes it starts with, each a unit square or cube.
GRID_CASES = [
    ("grid-triangle-rows", ["5", "4", "--cells", "triangle"], 2),
    ("grid-triangle-columns", ["3", "7", "--cells", "triangle", "--rule", "columns"], 2),
    ("grid-triangle-graded", ["6", "5", "--cells", "Triangle", "--rule", "narrowest",
                              "--grade", "1.4,0.6"], 2),
    ("grid-tetra-xyz", ["2", "3", "4", "--cells", "tetra"], 3),
    ("grid-tetra-zyx", ["3", "2", "2", "--cells", "tetra", "--rule", "zyx"], 3),
    ("grid-tetra-graded", ["3", "4", "2", "--cells", "TETRA", "--rule", "yzx",
                           "--grade", "1.5,0.7,1.2"], 3),
]

# Where Debian puts FreeFem++'s plugins; its freefem++.pref names a folder that does not exist.
PLUGIN_FOLDERS = ["/usr/lib/freefem++", "/usr/lib/x86_64-linux-gnu/freefem++"]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--freefem", required=True)
    parser.add_argument("--write-msh", help="the closed forms' writer, for its cases")
    parser.add_argument("--grid", help="rectmesh-grid, for its cases")
    parser.add_argument("--scripts", required=True, type=pathlib.Path)
    parser.add_argument("--work-dir", required=True, type=pathlib.Path)
    args = parser.parse_args()

    if not args.freefem or args.freefem.endswith("NOTFOUND") or not os.access(args.freefem,
                                                                              os.X_OK):
        sys.exit(f"freefem_poisson_check: FreeFem++ is missing; {INSTALL}")
    plugins = [folder for folder in PLUGIN_FOLDERS
               if (pathlib.Path(folder) / "gmsh.so").exists()]
    if not plugins:
        sys.exit(f"freefem_poisson_check: FreeFem++'s gmsh plugin is missing; {INSTALL}")
    environment = dict(os.environ)
    environment["FF_LOADPATH"] = ";".join(["./"] + plugins)

    args.work_dir.mkdir(parents=True, exist_ok=True)
    failures = []
    meshes = []
    if args.write_msh:
        for cell_type, order, cells in CASES:
            name = f"{cell_type}-{order}-{'x'.join(map(str, cells))}"
            mesh = args.work_dir / f"{name}.msh"
            subprocess.run([args.write_msh, cell_type, order, *map(str, cells), str(mesh)],
                           check=True)
            meshes.append((name, mesh, len(cells)))
    if args.grid:
        for name, command, dimension in GRID_CASES:
            mesh = args.work_dir / f"{name}.msh"
            box = "0,0,1,1" if dimension == 2 else "0,0,0,1,1,1"
            run = subprocess.run([args.grid, *command, "--box", box, "--format", "msh2",
                                  "--quiet", "-o", str(mesh)],
                                 capture_output=True, text=True, check=False)
            if run.returncode != 0:
                failures.append(name)
                print(f"{name}: rectmesh-grid exit {run.returncode}\n{run.stderr}")
                continue
            meshes.append((name, mesh, dimension))
    if not meshes and not failures:
        sys.exit("freefem_poisson_check: give --write-msh, --grid or both")
    for name, mesh, dimension in meshes:
        script = args.scripts / ("freefem_poisson2d.edp" if dimension == 2
                                 else "freefem_poisson3d.edp")
        run = subprocess.run([args.freefem, "-nw", "-v", "0", str(script), "-mesh", str(mesh)],
                             capture_output=True, text=True, env=environment, check=False)
        lines = run.stdout.strip().splitlines()
        if run.returncode != 0 or not lines or lines[-1] != "ok":
            failures.append(name)
            print(f"{name}: FreeFem++ exit {run.returncode}\n{run.stdout}{run.stderr}")
        else:
            print(f"{name}: " + "; ".join(lines[:-1]))
    if failures:
        sys.exit(f"freefem_poisson_check: off on {', '.join(failures)}")


if __name__ == "__main__":
    main()
