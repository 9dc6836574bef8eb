#!/usr/bin/env python3
"""Checks the names and braces of the C and C++ sources with clang-tidy, as the .clang-tidy
files say, and names the file and line of each finding.

Parsing is nearly all of the time, and a whole pass parses the Qt headers again for each of
some 180 sources: five minutes on two cores. So tools/style/tidy-passed records each file's
content that passed, with the .clang-tidy files, this script and clang-tidy's version that
it passed under; the check runs only on what that record does not hold. `make tidy` checks
and adds what passes to the record, `make tidy-check` (CI) checks and records nothing. A
line of the record is a fact that stays true, so branches' records merge as a union
(.gitattributes): a file passes if any of its lines holds its content.

Each source file is parsed once: clang-tidy runs on a .c or .cpp with the compile command
the build gave it (the plain build's, though the soak and fuzz targets compile some files
again), and reports what it finds in the project's headers that file includes as well; a
finding several runs see is printed once. A changed header is checked through a source that
includes it, or on its own when none does. The runs go in parallel, one per core.
"""

import argparse
import json
import os
import re
import shlex
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

CLANG_TIDY = "clang-tidy-14"
ROOT = Path(__file__).resolve().parents[2]
RECORD = ROOT / "tools" / "style" / "tidy-passed"
CHECKED = re.compile(r"^(src|tests|bench|tools)/.*\.(c|cpp|h)$")
UNITS = re.compile(r"\.(c|cpp)$")
# Sound recipes being reworked on other branches; their names follow once those are merged.
NOT_YET = ("tools/assetgen/",)
FUZZ_TARGETS = "tests/fuzz/targets/"
# Flags of g++ that clang does not know.
GCC_ONLY = re.compile(r"^-fvect-cost-model")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
OWN_MOC = re.compile(r'^\s*#\s*include\s+"([^"/]+\.moc)"', re.M)
FINDING = re.compile(r"^(\S+?):(\d+):(\d+): (error|warning): ")
COMPILE_ERROR = re.compile(r"\[clang-diagnostic-error\]$")


def git(*args, stdin=None):
    return subprocess.run(["git", *args], cwd=ROOT, input=stdin, capture_output=True,
                          text=True, check=True).stdout


def contents(paths):
    """The git object name of each file as it is in the working tree."""
    names = git("hash-object", "--stdin-paths", stdin="".join(f"{p}\n" for p in paths)).split()
    return dict(zip(paths, names))


def rules():
    """What a check's outcome depends on besides the file: the .clang-tidy files, this
    script and clang-tidy itself."""
    listed = git("ls-files", "--cached", "--others", "--exclude-standard").split("\n")
    configs = sorted(p for p in set(listed) if Path(p).name == ".clang-tidy")
    version = subprocess.run([CLANG_TIDY, "--version"], capture_output=True, text=True,
                             check=True).stdout
    names = contents(configs + ["tools/style/tidy.py"])
    text = version + "".join(f"{n} {p}\n" for p, n in sorted(names.items()))
    return git("hash-object", "--stdin", stdin=text).strip()[:12]


def read_record(rule):
    passed = set()
    if RECORD.exists():
        for line in RECORD.read_text().splitlines():
            fields = line.split(" ", 2)
            if len(fields) == 3 and fields[0] == rule:
                passed.add((fields[2], fields[1]))
    return passed


def write_record(rule, passed):
    lines = ["# Written by `make tidy`: the rules, the content and the path of each file that",
             "# passed the names and braces check (tools/style/tidy.py)."]
    lines += [f"{rule} {name} {path}" for path, name in sorted(passed.items())]
    RECORD.write_text("\n".join(lines) + "\n")


def project_sources():
    listed = git("ls-files", "--cached", "--others", "--exclude-standard").split("\n")
    return sorted(p for p in set(listed) if CHECKED.match(p) and not p.startswith(NOT_YET)
                  and (ROOT / p).is_file())


def fuzz_database(build, out_dir):
    """The fuzz targets are a project of their own, which the build configures only when it
    builds them; before that, they are configured here, for their compile commands only."""
    fuzz = build / "fuzz"
    if (fuzz / "compile_commands.json").exists():
        return fuzz / "compile_commands.json"
    fuzz = out_dir / "fuzz"
    if not (fuzz / "compile_commands.json").exists():
        subprocess.run(["cmake", "-S", str(ROOT / FUZZ_TARGETS), "-B", str(fuzz),
                        "-DCMAKE_CXX_COMPILER=clang++", f"-DVELKIN_SOURCE_DIR={ROOT}",
                        "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"],
                       check=True, stdout=subprocess.DEVNULL)
    return fuzz / "compile_commands.json"


def compile_database(build, out_dir, stubs, wanted):
    """One command for each wanted source, in a database of its own: the program's build
    before a sanitizer build of the same file. A source that includes its own moc output
    finds an empty one after the real one, so the check needs no moc run."""
    databases = [build / "compile_commands.json"]
    if any(p.startswith(FUZZ_TARGETS) for p in wanted):
        databases.append(fuzz_database(build, out_dir))
    chosen = {}
    for db in databases:
        for entry in json.loads(db.read_text()):
            path = Path(entry["directory"], entry["file"]).resolve()
            try:
                rel = str(path.relative_to(ROOT))
            except ValueError:
                continue
            if rel not in wanted:
                continue
            args = entry.get("arguments") or shlex.split(entry["command"])
            sanitized = any(a.startswith("-fsanitize") for a in args)
            if rel in chosen and (sanitized or not chosen[rel][1]):
                continue
            args = [a for a in args if not GCC_ONLY.match(a)] + ["-idirafter", str(stubs)]
            chosen[rel] = ({"directory": entry["directory"], "file": str(path),
                            "arguments": args}, sanitized)
    out_dir.mkdir(parents=True, exist_ok=True)
    (out_dir / "compile_commands.json").write_text(
        json.dumps([entry for entry, _ in chosen.values()], indent=1))
    return set(chosen)


def include_graph(sources):
    """The project files each file includes, by name: a guess at which source's run will
    see a header, which the run's own list of what it read (-H) then settles."""
    by_name = {}
    for p in sources:
        by_name.setdefault(Path(p).name, []).append(p)
    graph = {}
    for path in sources:
        names = INCLUDE.findall((ROOT / path).read_text(errors="replace"))
        graph[path] = {h for name in names for h in by_name.get(Path(name).name, [])
                       if h.endswith(name)}
    return graph


def reach(unit, graph):
    seen, pending = set(), [unit]
    while pending:
        for header in graph.get(pending.pop(), ()):
            if header not in seen:
                seen.add(header)
                pending.append(header)
    return seen


def moc_stubs(units, stubs):
    stubs.mkdir(parents=True, exist_ok=True)
    for path in units:
        for name in OWN_MOC.findall((ROOT / path).read_text(errors="replace")):
            (stubs / name).touch()


def header_filter():
    """The project's own folders, so that Qt's headers and generated files are not looked at."""
    tools = sorted(p.name for p in (ROOT / "tools").iterdir()
                   if p.is_dir() and f"tools/{p.name}/" not in NOT_YET)
    return f"^{re.escape(str(ROOT))}/(src|tests|bench|tools/({'|'.join(tools)}))/"


def check(path, db_dir, filter_regex):
    """The findings of one run, and the project files it saw whole (none if it could not
    compile the file)."""
    started = time.monotonic()
    run = subprocess.run([CLANG_TIDY, "-p", str(db_dir), "--quiet", "--extra-arg=-H",
                          f"--header-filter={filter_regex}", str(ROOT / path)],
                         cwd=ROOT, capture_output=True, text=True)
    findings = []
    for line in run.stdout.replace(str(ROOT) + "/", "").splitlines():
        if FINDING.match(line) or not findings:
            findings.append([line])
        else:
            findings[-1].append(line)
    findings = [f for f in findings if FINDING.match(f[0])]
    seen = {path}
    for line in run.stderr.splitlines():
        match = re.match(r"^\.+ (\S+)$", line)
        if match:
            try:
                seen.add(str(Path(match.group(1)).resolve().relative_to(ROOT)))
            except ValueError:
                pass
    if any(COMPILE_ERROR.search(f[0]) for f in findings):
        seen = set()
    elif run.returncode != 0 and not findings:
        findings = [[f"{path}: clang-tidy failed", run.stdout.rstrip(), run.stderr.rstrip()]]
        seen = set()
    return path, findings, seen, time.monotonic() - started


def run_all(due, db_dir, filter_regex, jobs, reported, failed_files, checked, times):
    with ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        for path, findings, seen, seconds in pool.map(
                lambda p: check(p, db_dir, filter_regex), due):
            times.append((seconds, path))
            checked |= seen
            for finding in findings:
                if finding[0] in reported:
                    continue
                reported.add(finding[0])
                failed_files.add(finding[0].split(":", 1)[0])
                print("\n".join(finding), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build", type=Path, help="the configured build folder")
    parser.add_argument("files", nargs="*", help="only these sources (default: all)")
    parser.add_argument("--all", action="store_true", help="check even what the record holds")
    parser.add_argument("--record", action="store_true", help="add what passes to the record")
    parser.add_argument("-j", type=int, default=len(os.sched_getaffinity(0)),
                        help="parallel runs (default: the cores this may use)")
    options = parser.parse_intermixed_args()
    build = options.build.resolve()
    out_dir = build / "style"
    stubs = out_dir / "moc-stubs"
    started = time.monotonic()

    sources = project_sources()
    current = contents(sources)
    rule = rules()
    recorded = read_record(rule)
    due = [p for p in sources if options.all or (p, current[p]) not in recorded]
    if options.files:
        asked = {str(Path(f).resolve().relative_to(ROOT)) for f in options.files}
        due = [p for p in due if p in asked]
    if not due:
        print(f"tidy: all {len(sources)} files passed as they are")
        return 0

    all_units = [p for p in sources if UNITS.search(p)]
    database = compile_database(build, out_dir, stubs, set(all_units))
    moc_stubs(database, stubs)
    # A due header goes through a source that includes it, a due one if there is.
    units = [p for p in due if p in database]
    headers = [p for p in due if p not in database]
    graph = include_graph(sources)
    reaches = {u: reach(u, graph) for u in sorted(database)}
    covered = set().union(*(reaches[u] for u in units)) if units else set()
    for header in headers:
        if header not in covered:
            through = [u for u in sorted(database) if header in reaches[u]]
            if through:
                units.append(through[0])
                covered |= reaches[through[0]]
    # Tests and the Qt Quick layer parse the most headers; starting them first keeps every
    # core busy to the end.
    units.sort(key=lambda p: (not p.startswith(("tests/", "src/ui/", "src/app/")), p))

    filter_regex = header_filter()
    reported, failed_files, checked, times = set(), set(), set(), []
    print(f"tidy: checking {len(due)} of {len(sources)} files", flush=True)
    run_all(units, out_dir, filter_regex, options.j, reported, failed_files, checked, times)
    # What no source's run saw whole: the header on its own, under the command of its
    # nearest source, which clang-tidy picks.
    alone = [p for p in due if p not in checked and p not in database]
    run_all(alone, out_dir, filter_regex, options.j, reported, failed_files, checked, times)

    unchecked = [p for p in due if p not in checked and p not in failed_files]
    for path in unchecked:
        print(f"{path}: not checked: no run could compile it", flush=True)
    if options.record:
        passed = {p: current[p] for p in sources
                  if (p, current[p]) in recorded
                  or (p in checked and p not in failed_files)}
        write_record(rule, passed)
    times.sort(reverse=True)
    print(f"tidy: {len(times)} runs in {time.monotonic() - started:.0f} s on {options.j} "
          "cores; slowest " + ", ".join(f"{p} {s:.1f} s" for s, p in times[:3]))
    if reported or unchecked:
        print(f"tidy: {len(reported)} findings in {len(failed_files)} files", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
