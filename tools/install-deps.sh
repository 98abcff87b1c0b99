#!/usr/bin/env bash
# Installs the Debian packages that a group of work needs and that are missing; installs nothing
# when all are there. Called by the CMake presets at configure time and by .ci/run.
#   tools/install-deps.sh GROUP...
# Groups: build (the programs), test (the test suite and the readers that prove the writers),
# bench (the benchmarks), check (clang, its tools and the benchmark, for CI's checks).
set -euo pipefail

packages=()
for group in "$@"; do
  case "$group" in
    # HDF5 writes VTKHDF and XDMF; pybind11 and the Python headers build the module, numpy runs
    # it; Open MPI: rectmesh::mpi is built wherever MPI is found.
    build) packages+=(cmake ninja-build make g++ libcli11-dev libhdf5-dev pybind11-dev python3-dev
      python3-numpy libopenmpi-dev openmpi-bin) ;;
    # script(1) gives the program a terminal; libfreefem++ holds FreeFem++'s gmsh and msh3
    # plugins; PETSc solves Poisson's problem on the MPI ranks' parts.
    test) packages+=(libgtest-dev valgrind python3 python3-meshio python3-pytest python3-vtk9
      python3-gmsh gmsh calculix-ccx bsdutils freefem++ libfreefem++ petsc-dev python3-h5py
      python3-dolfinx) ;;
    # GNU time reads the peak memory of the HDF5 benchmark's runs.
    bench) packages+=(libbenchmark-dev time) ;;
    check) packages+=(clang clang-format clang-tidy libbenchmark-dev) ;;
    *)
      echo "install-deps.sh: unknown group '$group' (build, test, bench, check)" >&2
      exit 2
      ;;
  esac
done

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps.sh: missing Debian packages: ${missing[*]}; install them as root" >&2
  exit 1
fi

echo "install-deps.sh: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
