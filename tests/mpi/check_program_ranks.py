"""Runs rectmesh-grid under mpirun and holds every file it writes against the same run without
a launcher: the same bytes, the same summary, printed once.

    /usr/bin/python3 check_program_ranks.py --grid RECTMESH_GRID --mpiexec MPIEXEC
        --ranks P --work-dir DIR [--failures]

Without --failures: every format (ASCII and binary), rectangles and boxes, graded, under every
rule, the four further cell types, several outputs in one run, .pvtu sets (with ghost layers
too), the HDF5 files and standard output, each run by P ranks, must give the serial run's files byte for byte, its
standard output, and nothing on standard error; a refused command line must be told once, with
exit status 2; --ghost-layers without --parts must give a piece a rank, the set of --parts P;
and a run without a launcher must not start MPI (it leaves nothing in TMPDIR, where a launched
run leaves its session), nor a run started by a process that started MPI alone.

With --failures: a file size limit that the later ranks' parts pass (a streamed file's, an HDF5
file's arrays) must end every rank with
exit status 1 and one message naming the file, and leave the old file as it was and no
temporary beside it; and a folder that cannot be written stops the run before MPI-IO opens
anything.
Exits 1 naming every mismatch.
"""

import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

# Sizes and options of each run, with the outputs it writes (names in the work folder).
RUNS = (
    (["30", "40"], ["a.vtu"]),
    (["30", "40", "--binary"], ["a.vtu", "a.vtk", "a.msh"]),
    (["7", "5", "--rule", "columns", "--box", "0,0,1,2", "--grade", "1.1,0.9"],
     ["a.vtu", "a.vtk", "a.msh", "a.inp", "a.svg"]),
    (["12", "9", "11"], ["a.vtu", "a.vtk", "a.msh", "a.inp", "a.svg"]),
    (["12", "9", "11", "--binary", "--rule", "zxy", "--grade", "1.2,1,0.8"],
     ["a.vtu", "a.vtk", "a.msh"]),
    (["6", "5", "4", "--format", "msh2"], ["a.msh"]),
    (["6", "5", "4", "--cells", "tetra", "--binary"], ["a.vtu", "a.msh"]),
    (["9", "8", "--cells", "quad9"], ["a.vtu", "a.msh"]),
    (["5", "4", "3", "--cells", "hexahedron27", "--binary"], ["a.vtu", "a.vtk"]),
    (["9", "8", "--cells", "triangle"], ["a.msh", "a.vtk"]),
    (["10", "11", "12", "--parts", "3", "--binary"], ["a.pvtu"]),
    (["13", "11", "--parts", "5", "--ghost-layers", "2", "--cells", "triangle"], ["a.pvtu"]),
    (["10", "11", "12"], ["a.vtkhdf", "a.xdmf"]),
    (["40", "50", "60", "--cells", "tetra"], ["a.vtkhdf", "a.xdmf"]),
    # Many blocks a rank: more than the pipeline's blocks of every array.
    (["60", "70", "80", "--binary"], ["a.vtu"]),
    (["100", "120"], ["a.msh"]),
    # Fewer blocks than ranks: a rank with no part.
    (["1", "1"], ["a.vtu"]),
)

# The parts of a file set: what each output writes.
def files_of(folder):
    return {path.name: path.read_bytes() for path in sorted(folder.iterdir())}


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, condition, message):
        if not condition:
            self.failures.append(message)


def environment(tmpdir=None):
    env = dict(os.environ)
    env["OMPI_ALLOW_RUN_AS_ROOT"] = "1"
    env["OMPI_ALLOW_RUN_AS_ROOT_CONFIRM"] = "1"
    if tmpdir is not None:
        env["TMPDIR"] = str(tmpdir)
    return env


def run(command, cwd, env=None):
    return subprocess.run(command, cwd=cwd, env=env or environment(), capture_output=True,
                          timeout=300, check=False)


def same_bytes(options, checks):
    grid, mpiexec, ranks, work = options.grid, options.mpiexec, options.ranks, options.work_dir
    launch = [mpiexec, "-n", str(ranks), "--oversubscribe"]
    for sizes, outputs in RUNS:
        name = " ".join(sizes + outputs)
        serial = work / "serial"
        ranked = work / "ranked"
        for folder in (serial, ranked):
            shutil.rmtree(folder, ignore_errors=True)
            folder.mkdir()
        arguments = sizes + [word for output in outputs for word in ("-o", output)]
        alone = run([grid] + arguments, serial)
        together = run(launch + [grid] + arguments, ranked)
        checks.expect(alone.returncode == 0, f"{name}: alone: status {alone.returncode}: "
                      f"{alone.stderr.decode()}")
        checks.expect(together.returncode == 0, f"{name}: {ranks} ranks: status "
                      f"{together.returncode}: {together.stderr.decode()}")
        checks.expect(together.stdout == alone.stdout,
                      f"{name}: {ranks} ranks print {together.stdout!r}, alone "
                      f"{alone.stdout!r}")
        checks.expect(together.stderr == b"", f"{name}: {ranks} ranks: standard error "
                      f"{together.stderr.decode()!r}")
        expected, got = files_of(serial), files_of(ranked)
        checks.expect(sorted(got) == sorted(expected),
                      f"{name}: {ranks} ranks write {sorted(got)}, alone {sorted(expected)}")
        for file, data in expected.items():
            checks.expect(got.get(file) == data, f"{name}: {file} differs under {ranks} ranks")

    # Ghost layers without --parts: a piece a rank, the set a run alone writes with --parts P.
    for sizes in (["9", "10", "11", "--ghost-layers", "1", "--binary"],
                  ["20", "7", "--ghost-layers", "2"]):
        serial = work / "serial"
        ranked = work / "ranked"
        for folder in (serial, ranked):
            shutil.rmtree(folder, ignore_errors=True)
            folder.mkdir()
        alone = run([grid] + sizes + ["--parts", str(ranks), "-o", "g.pvtu"], serial)
        together = run(launch + [grid] + sizes + ["-o", "g.pvtu"], ranked)
        name = " ".join(sizes)
        checks.expect(alone.returncode == 0 and together.returncode == 0,
                      f"{name}: status {alone.returncode} alone, {together.returncode} under "
                      f"{ranks} ranks: {together.stderr.decode()}")
        checks.expect(together.stdout == alone.stdout,
                      f"{name}: {ranks} ranks print {together.stdout!r}, alone with --parts "
                      f"{ranks} {alone.stdout!r}")
        expected, got = files_of(serial), files_of(ranked)
        checks.expect(len(expected) == ranks + 1 and sorted(got) == sorted(expected),
                      f"{name}: {ranks} ranks write {sorted(got)}, alone {sorted(expected)}")
        for file, data in expected.items():
            checks.expect(got.get(file) == data, f"{name}: {file} differs under {ranks} ranks")

    # Standard output: rank 0 writes it, once.
    standard = ["20", "30", "--binary", "--format", "vtu", "-o", "-"]
    alone = run([grid] + standard, work)
    together = run(launch + [grid] + standard, work)
    checks.expect(together.returncode == 0 and len(alone.stdout) > 1000 and
                  together.stdout == alone.stdout,
                  f"-o -: {ranks} ranks write {len(together.stdout)} bytes, alone "
                  f"{len(alone.stdout)} (status {together.returncode})")

    # A refused command line: told once, status 2.
    refused = run(launch + [grid, "30", "-o", "a.vtu"], work)
    checks.expect(refused.returncode == 2, f"refusal: {ranks} ranks end with "
                  f"{refused.returncode}, not 2")
    told = [line for line in refused.stderr.decode().splitlines()
            if line.startswith("rectmesh-grid:")]
    checks.expect(len(told) == 1, f"refusal: told {len(told)} times: {told}")


def not_started_alone(options, checks):
    sessions = options.work_dir / "sessions"
    shutil.rmtree(sessions, ignore_errors=True)
    sessions.mkdir()
    alone = run([options.grid, "3", "4", "-o", "b.vtu"], options.work_dir,
                environment(sessions))
    checks.expect(alone.returncode == 0, f"alone: status {alone.returncode}")
    checks.expect(not any(sessions.iterdir()),
                  f"a run without a launcher left {[p.name for p in sessions.iterdir()]} in "
                  "TMPDIR: it started MPI")
    # Started by a process that started MPI alone (a script importing mpi4py, a solver), which
    # leaves PMIx's variables and Open MPI's mark of a singleton to its children. A message
    # layer that does not exist makes MPI_Init fail, had the program started MPI.
    child = environment(sessions)
    child.update({"PMIX_RANK": "0", "PMIX_NAMESPACE": "194772993", "OMPI_MCA_ess": "singleton",
                  "OMPI_MCA_pml": "none-such"})
    started = run([options.grid, "3", "4", "-o", "d.vtu"], options.work_dir, child)
    checks.expect(started.returncode == 0 and started.stderr == b"",
                  f"started by a singleton, the run started MPI: status {started.returncode}: "
                  f"{started.stderr[:200]!r}")
    # The check can fail: a launched run of one rank starts MPI, whose session is in TMPDIR
    # while it runs.
    probe = run([options.mpiexec, "-n", "1", "sh", "-c",
                 f"{options.grid} 3 4 -o c.vtu && ls -A \"$TMPDIR\""], options.work_dir,
                environment(sessions))
    checks.expect(probe.returncode == 0 and b"ompi" in probe.stdout,
                  f"under mpirun the session was not seen in TMPDIR: {probe.stdout!r}")


def failures(options, checks):
    grid, mpiexec, work = options.grid, options.mpiexec, options.work_dir
    folder = work / "limited"
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir()
    old = b"the old file\n"
    for output, sizes, named in (
            ("big.vtu", ["60", "70", "80", "--binary"], "big.vtu"),
            ("big.msh", ["60", "70", "80"], "big.msh"),
            ("big.vtkhdf", ["60", "70", "80"], "big.vtkhdf"),
            # Every piece past the limit: rank 0's is told, the first.
            ("big.pvtu", ["60", "70", "80", "--ghost-layers", "1"], "big_0.vtu")):
        (folder / output).write_bytes(old)
        # 4 MiB: rank 0's part of each fits, the later ranks' do not.
        limited = run([mpiexec, "-n", "4", "--oversubscribe", "sh", "-c",
                       f"ulimit -f 4096 && exec {grid} {' '.join(sizes)} -o {output}"], folder)
        checks.expect(limited.returncode == 1,
                      f"{output} past the limit: status {limited.returncode}, not 1")
        told = [line for line in limited.stderr.decode().splitlines()
                if line.startswith("rectmesh-grid:")]
        checks.expect(len(told) == 1 and told[0].startswith(f"rectmesh-grid: {named}: cannot write"),
                      f"{output} past the limit: told {told}")
        checks.expect((folder / output).read_bytes() == old,
                      f"{output} past the limit: the old file was changed")
        left = sorted(p.name for p in folder.iterdir() if p.name != output and
                      not p.name.startswith("big."))
        checks.expect(left == [], f"{output} past the limit: left {left}")
        checks.expect(limited.stdout == b"", f"{output} past the limit: printed "
                      f"{limited.stdout!r}")

    # A folder nobody may write (root may, so a missing one): refused by rank 0 alone.
    missing = run([mpiexec, "-n", "3", "--oversubscribe", grid, "4", "5", "-o",
                   str(work / "no-such-folder" / "m.vtu")], work)
    checks.expect(missing.returncode == 1, f"missing folder: status {missing.returncode}")
    told = [line for line in missing.stderr.decode().splitlines()
            if line.startswith("rectmesh-grid:")]
    checks.expect(len(told) == 1, f"missing folder: told {told}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--grid", required=True)
    parser.add_argument("--mpiexec", required=True)
    parser.add_argument("--ranks", type=int, default=2)
    parser.add_argument("--work-dir", type=pathlib.Path, required=True)
    parser.add_argument("--failures", action="store_true")
    options = parser.parse_args()
    # The runs change folders.
    options.grid = os.path.abspath(options.grid)
    options.work_dir = options.work_dir.resolve()
    options.work_dir.mkdir(parents=True, exist_ok=True)
    checks = Checks()
    if options.failures:
        failures(options, checks)
    else:
        same_bytes(options, checks)
        not_started_alone(options, checks)
    for failure in checks.failures:
        print(failure)
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
