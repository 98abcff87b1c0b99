#!/usr/bin/python3
"""Mutation testing for rectmesh: makes one small change at a time to the library and the program,
rebuilds, runs the unit, program and fault tests, and prints every change that no test notices.

The working tree is never touched: a commit (HEAD unless told otherwise), or the working tree as
it is, is copied to a temporary folder (one copy per worker), each with its own dev-preset build
that is rebuilt incrementally after each change.

    tools/mutate.py [-j WORKERS] [--sample N] [--seed S] [--only SUBSTRING]... [--list]
                    [--commit REF | --working-tree] [--report FILE] [--survivors-of REPORT]
                    [--keep] [--test-timeout SECONDS] [--self-check]

Every test is killed after --test-timeout seconds (a mutant can hang) and a mutant's whole run
after four times that, with every program it started.

Exit status: 0 when no mutant survived, 1 when some did, 2 when the unmutated tree fails its tests
or cannot be built.
"""

import argparse
import dataclasses
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

# The code whose faults the tests must catch: every library folder and both programs.
SOURCE_FOLDERS = ["elements", "mesh", "io", "mpi", "app"]
TARGET_PATTERNS = [f"{folder}/*.{ending}" for folder in SOURCE_FOLDERS for ending in ("cpp", "hpp")]

# The unit, program, fault, rectmesh-grid, writer and reader tests, by label; not the valgrind
# runs (slow, and they repeat what the other tests see) nor the package consumers (a mutant that
# breaks a build is stillborn).
TEST_LABELS = "^(unit|program|fault|grid|io|readers|solver|threads|python|mpi)$"
# What those tests run. A test program missing here fails the unmutated run, which says so.
BUILD_TARGETS = ["rectmesh", "rectmesh_unit_tests", "rectmesh_program_tests",
                 "rectmesh_fault_tests", "rectmesh_report_with_exceptions", "rectmesh_graded_lines",
                 "rectmesh-grid", "rectmesh_grid_tests", "rectmesh_io_tests",
                 "rectmesh_io_write_fixture", "rectmesh_io_write_box_fixture",
                 "rectmesh_io_write_cell_fixture", "rectmesh_pipeline_tests", "rectmesh_peak_memory",
                 "rectmesh_write_cell_msh", "rectmesh_python",
                 "rectmesh_mpi_unit_tests", "rectmesh_mpi_parts_tests", "rectmesh_petsc_poisson"]

COPY_IGNORE = shutil.ignore_patterns(".git", "build", "__pycache__")

# Operators, longest first, so that "<=" is never read as "<" followed by "=".
OPERATORS = sorted(
    ["<=>", "<<=", ">>=", "->", "<<", ">>", "<=", ">=", "==", "!=", "&&", "||", "++", "--",
     "+=", "-=", "*=", "/=", "%=", "::", "<", ">", "+", "-", "*", "/", "%", "!", "="],
    key=len, reverse=True)

# Binary operators and their replacements. clang-format puts spaces around every binary operator
# and none inside template brackets, pointer declarators or unary signs, so only operators with a
# space on both sides are taken as binary.
BINARY_REPLACEMENTS = {
    "<": ["<=", ">"],
    "<=": ["<", ">"],
    ">": [">=", "<"],
    ">=": [">", "<"],
    "==": ["!="],
    "!=": ["=="],
    "+": ["-"],
    "-": ["+"],
    "*": ["/"],
    "/": ["*", "%"],
    "%": ["/"],
    "&&": ["||"],
    "||": ["&&"],
    "+=": ["-="],
    "-=": ["+="],
}
UNARY_REPLACEMENTS = {"++": ["--"], "--": ["++"]}
WORD_REPLACEMENTS = {"true": "false", "false": "true", "std::endl": "'\\n'"}

TOKEN = re.compile(
    r"""(?P<string>"(?:\\.|[^"\\])*")|(?P<char>'(?:\\.|[^'\\])*')|(?P<comment>//.*)"""
    r"""|(?P<number>(?<![.\w])\d+\b(?![.'\w]))|(?P<word>std::endl\b|\btrue\b|\bfalse\b)"""
    r"""|(?P<op>""" + "|".join(re.escape(op) for op in OPERATORS) + r""")""")


@dataclasses.dataclass
class Mutant:
    path: str  # relative to the repository root
    line: int  # 1-based, the first changed line
    kind: str
    before: str
    after: str
    text: str  # the whole mutated file

    killer: str = ""  # the first test that failed on it, with how it failed

    def describe(self):
        return f"{self.path}:{self.line}: {self.kind}\n    - {self.before}\n    + {self.after}"


def code_lines(text):
    """Yields (index, line) for lines that hold code: not comments, not preprocessor lines."""
    in_block = False
    for index, line in enumerate(text.split("\n")):
        stripped = line.strip()
        if in_block:
            if "*/" in stripped:
                in_block = False
            continue
        if stripped.startswith("/*"):
            in_block = "*/" not in stripped
            continue
        if not stripped or stripped.startswith(("#", "//")):
            continue
        yield index, line


def token_mutations(line):
    """Yields (kind, mutated line) for each single-token change of line."""
    for match in TOKEN.finditer(line):
        start, end = match.span()
        token = match.group()
        before, after = line[:start], line[end:]
        if match.lastgroup == "number":
            value = int(token)
            for changed in (value + 1, value - 1):
                if changed >= 0:
                    yield "constant", before + str(changed) + after
        elif match.lastgroup == "word":
            yield "replace", before + WORD_REPLACEMENTS[token] + after
        elif match.lastgroup == "op":
            binary = before.endswith(" ") and after.startswith(" ")
            if token in ("+", "-") and '"' in line:
                continue  # strings joined into a message: "-" would not build
            if binary and token in BINARY_REPLACEMENTS:
                for other in BINARY_REPLACEMENTS[token]:
                    yield "operator", before + other + after
            elif token in UNARY_REPLACEMENTS:
                for other in UNARY_REPLACEMENTS[token]:
                    yield "operator", before + other + after
            elif token == "!" and not after.startswith("="):
                yield "negation", before + after


def statement_spans(lines, code):
    """Yields (first, last) line indexes of indented statements that end with ';'. Declarations
    come too; deleting one rarely builds, and what does not build is not counted."""
    code = dict(code)
    index = 0
    while index < len(lines):
        if index not in code:
            index += 1
            continue
        first = index
        stripped = lines[first].strip()
        previous = next((lines[i].strip() for i in range(first - 1, -1, -1) if i in code), "")
        starts = previous.endswith((";", "{", "}")) or previous.endswith(":") and \
            not previous.endswith("::")
        depth = 0
        last = first
        while last < len(lines):
            depth += lines[last].count("(") - lines[last].count(")")
            if depth <= 0 and lines[last].rstrip().endswith((";", "{", "}")):
                break
            last += 1
        ending = lines[min(last, len(lines) - 1)].rstrip()
        skipped = stripped.startswith(("using ", "template", "namespace", "class ", "struct ",
                                       "public:", "private:", "protected:", "}", "{"))
        if starts and not skipped and ending.endswith(";") and lines[first].startswith("  "):
            yield first, last
        index = last + 1


def mutants_of(root, relative):
    text = (root / relative).read_text()
    lines = text.split("\n")
    code = list(code_lines(text))
    for index, line in code:
        for kind, mutated in token_mutations(line):
            changed = lines[:index] + [mutated] + lines[index + 1:]
            yield Mutant(relative, index + 1, kind, line.strip(), mutated.strip(), "\n".join(changed))
    for first, last in statement_spans(lines, code):
        removed = " ".join(line.strip() for line in lines[first:last + 1])
        changed = lines[:first] + lines[last + 1:]
        yield Mutant(relative, first + 1, "deleted statement", removed, "(nothing)",
                     "\n".join(changed))


def target_files(root):
    return sorted({str(path.relative_to(root)) for pattern in TARGET_PATTERNS
                   for path in root.glob(pattern)})


def all_mutants(root, only):
    mutants = []
    for relative in target_files(root):
        if only and not any(part in relative for part in only):
            continue
        mutants.extend(mutants_of(root, relative))
    return mutants


def write_replacing(path, text):
    """Writes text to path through a temporary file beside it, so the file is whole or untouched."""
    temporary = path.with_name(path.name + ".mutate-tmp")
    temporary.write_text(text)
    os.replace(temporary, path)


def run(command, cwd, timeout, env=None):
    """Runs command in a process group of its own; returns (status, output), or (None, output)
    when it ran out of time, after killing the whole group (a hung mutant's test programs and the
    programs they started with it)."""
    with subprocess.Popen(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          text=True, errors="replace", env=env, start_new_session=True) as process:
        try:
            output, _ = process.communicate(timeout=timeout)
            return process.returncode, output
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            output, _ = process.communicate()
            return None, output or ""


class Worker:
    """One copy of the sources with its own build."""

    def __init__(self, base, folder, threads, test_timeout):
        self.folder = folder
        self.build = folder / "build" / "mutate"
        self.threads = threads
        self.test_timeout = test_timeout
        self.changed = None  # the file currently mutated in this copy, relative
        shutil.copytree(base, folder, ignore=COPY_IGNORE)
        self.originals = {}
        # The tests' scratch files go to a folder of this worker's own, so that workers never
        # meet in the system's temporary folder and a killed test's leftovers go with the copy.
        self.temporary = folder / "tmp"
        self.temporary.mkdir()
        self.temporary.chmod(0o1777)
        self.environment = dict(os.environ, TMPDIR=str(self.temporary))
        self.seconds = 0.0  # spent judging mutants

    def configure_and_check(self):
        status, output = run(["cmake", "--preset", "dev", "-B", str(self.build),
                              "-DRECTMESH_INSTALL_DEPENDENCIES=OFF",
                              "-DRECTMESH_MEMCHECK_TESTS=OFF",
                              # Listing the tests at test time lets a mutant that crashes a test
                              # program's start count as caught, not as a broken build.
                              "-DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST"],
                             self.folder, 600)
        if status != 0:
            return "configure failed:\n" + output
        if self.compile() is not True:
            return "the unmutated tree does not build:\n" + self.last_output
        if self.tests_pass() is not True:
            return "the unmutated tree fails its tests:\n" + self.last_output
        return None

    def compile(self):
        status, self.last_output = run(["cmake", "--build", str(self.build), "-j",
                                        str(self.threads), "--target", *BUILD_TARGETS],
                                       self.folder, 900)
        return status == 0

    def tests_pass(self):
        status, self.last_output = run(
            ["ctest", "--test-dir", str(self.build), "-j", str(self.threads), "-L", TEST_LABELS,
             "--timeout", str(self.test_timeout), "--no-tests=error", "--stop-on-failure"],
            self.folder, self.test_timeout * 4, self.environment)
        if status is None:
            return None
        return status == 0

    def restore(self):
        if self.changed is not None:
            write_replacing(self.folder / self.changed, self.originals[self.changed])
            self.changed = None

    def judge(self, mutant):
        """Returns 'killed', 'survived', 'stillborn' (does not build) or 'timeout'."""
        started = time.monotonic()
        try:
            return self.judge_untimed(mutant)
        finally:
            self.seconds += time.monotonic() - started

    def judge_untimed(self, mutant):
        if self.changed != mutant.path:
            self.restore()
        path = self.folder / mutant.path
        self.originals.setdefault(mutant.path, path.read_text())
        write_replacing(path, mutant.text)
        self.changed = mutant.path
        if not self.compile():
            return "stillborn"
        verdict = self.tests_pass()
        if verdict is None:
            return "timeout"
        if not verdict:
            failed = re.search(r"^\s*\d+ - (\S+) \(([^)]*)\)", self.last_output, re.MULTILINE)
            mutant.killer = f"{failed.group(1)} ({failed.group(2)})" if failed else "(no test named)"
        return "survived" if verdict else "killed"


def survivors_listed(report):
    """The (path, before, after) of each survivor in a report written by an earlier run; lines
    are left out, so that edits elsewhere in a file do not lose them."""
    wanted = set()
    lines = report.read_text().split("\n")
    for index, line in enumerate(lines[:-2]):
        heading = re.match(r"(\S+):\d+: ", line)
        if heading and lines[index + 1].startswith("    - ") and lines[index + 2].startswith("    + "):
            wanted.add((heading.group(1), lines[index + 1][6:], lines[index + 2][6:]))
    return wanted


def write_report(path, survivors, counts, killed=()):
    lines = [f"{name}: {count}" for name, count in sorted(counts.items())]
    lines += ["", "survivors:"] + [mutant.describe() for mutant in survivors]
    # Which test caught each killed mutant: a kill by a timeout or a test that fails on its own
    # under load shows here.
    lines += ["", "killed by:"] + [f"{mutant.path}:{mutant.line}: {mutant.kind}: "
                                   f"{mutant.after} -- {mutant.killer}" for mutant in killed]
    target = Path(path)
    temporary = target.with_name(target.name + ".tmp")
    try:
        temporary.write_text("\n".join(lines) + "\n")
        os.replace(temporary, target)
    except OSError as error:
        print(f"cannot write the report {target}: {error}", file=sys.stderr)
        temporary.unlink(missing_ok=True)
        return False
    return True


# Test programs that the labelled tests do not run: the benchmarks' and the package consumers'.
UNJUDGED_PROGRAMS = set()


def self_check(root):
    """Checks what the tool sees of the tree at root without building anything: every source of
    every library and program folder yields mutants, every test program is built, every labelled
    test is run. Returns the list of problems found."""
    problems = []
    targets = set(target_files(root))
    mutated = {mutant.path for mutant in all_mutants(root, [])}
    for folder in SOURCE_FOLDERS:
        for path in sorted((root / folder).glob("*.[ch]pp")):
            if str(path.relative_to(root)) not in targets:
                problems.append(f"{path.relative_to(root)} is not mutated")
        if not any(path.startswith(folder + "/") for path in mutated):
            problems.append(f"{folder}/ yields no mutant")
    examples = {"  if (a <= b) {": {"  if (a < b) {", "  if (a > b) {"},
                "  x = \"a-b\" + y;": set(),
                "  return count + 1;": {"  return count - 1;", "  return count + 2;",
                                        "  return count + 0;"}}
    for line, wanted in examples.items():
        found = {mutated_line for _, mutated_line in token_mutations(line)}
        if found != wanted:
            problems.append(f"{line.strip()!r} yields {sorted(found)}, not {sorted(wanted)}")
    programs = set()
    labels = set()
    for lists in ("app/CMakeLists.txt", "tests/CMakeLists.txt", "tests/mpi/CMakeLists.txt"):
        text = (root / lists).read_text()
        programs |= set(re.findall(r"add_executable\((\S+)", text))
        labels |= set(re.findall(r"LABELS (\w+)", text))
        for discovered in re.findall(r"gtest_discover_tests\([^)]*\)", text):
            if "LABELS" not in discovered:
                problems.append(f"{lists}: {discovered.split()[0]}) gives its tests no label")
        for name in re.findall(r"add_test\(NAME (\S+)", text):
            if not re.search(r"set_tests_properties\([^)]*" + re.escape(name.split("$")[0]), text):
                problems.append(f"{lists}: the test {name} has no label")
    for program in sorted(programs - set(BUILD_TARGETS) - UNJUDGED_PROGRAMS):
        problems.append(f"the test program {program} is not among BUILD_TARGETS")
    for label in sorted(labels):
        if not re.match(TEST_LABELS, label) and label not in ("memcheck", "tools", "package"):
            problems.append(f"the tests labelled {label} are not run on mutants")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("-j", "--jobs", type=int, default=4, help="parallel workers (copies)")
    parser.add_argument("--sample", type=int, default=0, help="judge only N random mutants")
    parser.add_argument("--seed", type=int, default=1, help="seed of the sample")
    parser.add_argument("--only", action="append", default=[],
                        help="mutate only files whose path contains this (may be given again)")
    parser.add_argument("--list", action="store_true", help="list the mutants and stop")
    parser.add_argument("--report", help="also write the counts and survivors to this file")
    parser.add_argument("--test-timeout", type=int, default=60, help="seconds per test")
    parser.add_argument("--commit", default="HEAD", help="the commit to mutate (default HEAD)")
    parser.add_argument("--working-tree", action="store_true",
                        help="mutate the working tree as it is, uncommitted changes included")
    parser.add_argument("--survivors-of", metavar="REPORT",
                        help="judge again only the survivors listed in an earlier --report")
    parser.add_argument("--keep", action="store_true", help="keep the temporary copies")
    parser.add_argument("--self-check", action="store_true",
                        help="check the tool against the working tree, build nothing, and stop")
    arguments = parser.parse_args()

    root = Path(__file__).resolve().parent.parent
    if arguments.self_check:
        problems = self_check(root)
        for problem in problems:
            print("mutate.py self-check: " + problem, file=sys.stderr)
        return 1 if problems else 0
    scratch = Path(tempfile.mkdtemp(prefix="rectmesh-mutate-"))
    # Some tests run a child as an unprivileged user, which must reach the scratch folders as it
    # would reach the system's temporary folder: mkdtemp's own mode keeps everyone else out.
    scratch.chmod(0o755)
    try:
        base = scratch / "base"
        if arguments.working_tree:
            shutil.copytree(root, base, ignore=COPY_IGNORE)
        else:
            base.mkdir()
            archive = subprocess.run(["git", "-C", str(root), "archive", arguments.commit],
                                     stdout=subprocess.PIPE, check=True)
            subprocess.run(["tar", "-x", "-C", str(base)], input=archive.stdout, check=True)

        mutants = all_mutants(base, arguments.only)
        if arguments.survivors_of:
            wanted = survivors_listed(Path(arguments.survivors_of))
            mutants = [mutant for mutant in mutants
                       if (mutant.path, mutant.before, mutant.after) in wanted]
        if arguments.sample and arguments.sample < len(mutants):
            mutants = random.Random(arguments.seed).sample(mutants, arguments.sample)
            mutants.sort(key=lambda mutant: (mutant.path, mutant.line))
        if arguments.list:
            for mutant in mutants:
                print(mutant.describe())
            print(f"{len(mutants)} mutants")
            return 0

        workers_wanted = max(1, min(arguments.jobs, len(mutants)))
        threads = max(1, (os.cpu_count() or 1) // workers_wanted)
        print(f"{len(mutants)} mutants, {workers_wanted} workers in {scratch}", flush=True)
        workers = [Worker(base, scratch / f"worker{number}", threads, arguments.test_timeout)
                   for number in range(workers_wanted)]
        problems = [None] * len(workers)

        def prepare(number):
            problems[number] = workers[number].configure_and_check()

        preparing_since = time.monotonic()
        preparing = [threading.Thread(target=prepare, args=(number,))
                     for number in range(len(workers))]
        for thread in preparing:
            thread.start()
        for thread in preparing:
            thread.join()
        if any(problems):
            print(next(problem for problem in problems if problem), file=sys.stderr)
            return 2
        print(f"copies built and their tests passed in {time.monotonic() - preparing_since:.0f} s",
              flush=True)

        # Mutants of one file stay with one worker where possible: fewer files to rebuild.
        queue = list(mutants)
        lock = threading.Lock()
        counts = {"killed": 0, "survived": 0, "stillborn": 0, "timeout": 0}
        survivors = []
        killed = []
        started = time.monotonic()

        def work(worker):
            while True:
                with lock:
                    if not queue:
                        break
                    preferred = next((i for i, mutant in enumerate(queue)
                                      if mutant.path == worker.changed), 0)
                    mutant = queue.pop(preferred)
                verdict = worker.judge(mutant)
                with lock:
                    counts[verdict] += 1
                    judged = sum(counts.values())
                    if verdict == "killed":
                        killed.append(mutant)
                    if verdict == "survived":
                        survivors.append(mutant)
                        print("SURVIVED " + mutant.describe(), flush=True)
                    if judged % 20 == 0:
                        print(f"[{judged}/{len(mutants)}, {time.monotonic() - started:.0f} s] "
                              + ", ".join(f"{k} {v}" for k, v in counts.items()), flush=True)
            worker.restore()

        threads_running = [threading.Thread(target=work, args=(worker,)) for worker in workers]
        for thread in threads_running:
            thread.start()
        for thread in threads_running:
            thread.join()

        survivors.sort(key=lambda mutant: (mutant.path, mutant.line))
        judged = max(1, sum(counts.values()))
        print("\n" + ", ".join(f"{k} {v}" for k, v in counts.items())
              + f" in {time.monotonic() - started:.0f} s"
              + f" ({sum(worker.seconds for worker in workers) / judged:.1f} s a mutant per worker,"
              + f" {(time.monotonic() - started) / judged:.1f} s a mutant in all)")
        for mutant in survivors:
            print(mutant.describe())
        killed.sort(key=lambda mutant: (mutant.path, mutant.line))
        if arguments.report and not write_report(arguments.report, survivors, counts, killed):
            return 2
        return 1 if survivors else 0
    finally:
        if arguments.keep:
            print(f"kept {scratch}")
        else:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
