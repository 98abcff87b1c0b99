"""Runs the rectmesh module's tests with pytest, once every module they need imports: fails
naming the Debian package to install for the one that does not, rectmesh itself among them.

    /usr/bin/python3 run_tests.py --module-dir DIR --program RECTMESH_GRID [PYTEST ARGUMENTS]

DIR is the module's build folder, which is put first on sys.path (and PYTHONPATH, for the
children the tests start).
"""

import argparse
import importlib
import os
import pathlib
import sys

# Each module the tests import and the Debian package that has it for /usr/bin/python3.
NEEDED = (("pytest", "python3-pytest"), ("numpy", "python3-numpy"), ("meshio", "python3-meshio"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--module-dir", required=True)
    parser.add_argument("--program", required=True, help="the built rectmesh-grid")
    options, rest = parser.parse_known_args()
    for module, package in NEEDED:
        try:
            importlib.import_module(module)
        except ImportError as error:
            print(f"cannot import {module} ({error}): install Debian's {package}", file=sys.stderr)
            return 1
    sys.path.insert(0, options.module_dir)
    os.environ["PYTHONPATH"] = os.pathsep.join(
        [options.module_dir] + [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p])
    try:
        importlib.import_module("rectmesh")
    except ImportError as error:
        print(f"cannot import rectmesh from {options.module_dir} ({error}): the module is built "
              "when pybind11 is found; install Debian's pybind11-dev and python3-dev and "
              "configure again", file=sys.stderr)
        return 1
    os.environ["RECTMESH_GRID_PROGRAM"] = options.program
    import pytest
    here = pathlib.Path(__file__).resolve().parent
    return pytest.main(["-q", "-p", "no:cacheprovider", str(here)] + rest)


if __name__ == "__main__":
    sys.exit(main())
