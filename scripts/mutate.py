#!/usr/bin/env python3
"""Mutation testing of the library and the grammar tools.

Puts small faults into parser/ and tools/ one at a time (a relational or
equality operator flipped, && and || swapped, a `!` removed or added on a
condition, an integer constant moved by one, a statement-level call deleted:
free, fclose and sigemptyset among them), builds each mutant incrementally
and runs the fast tests (the two GoogleTest binaries and the quick CTest
scripts) against it.  A mutant the tests fail on, crash on or hang on is
noticed; one whose code does not compile is set aside; one no test notices
is listed, unless scripts/mutate-equivalent.txt marks it equivalent (no
client can see it).  The report gives the share noticed per folder.

Sites are found by pattern, not by line number, and a mutant's id hashes
its file, its line's text, its kind and its place on the line, so that the
same seed picks the same faults after code around them moves.  Each worker
builds in a copy of the tree of its own under build-mutate/ (never the
normal builds).  Not run by CI: docs/internals.md, "Mutation testing".

  scripts/mutate.py [-n 200] [--seed 1] [-j 2] [--folder engine] [--list]
  scripts/mutate.py --show ID        the mutant's change, without building
"""

import argparse
import hashlib
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE = ROOT  # the tree the mutants are made of (--source)
EQUIVALENT = os.path.join(ROOT, "scripts", "mutate-equivalent.txt")
SOURCES = ("parser", "tools")
# The quick CTest scripts (the end-to-end, fuzz replay and layout tests are
# slower or test something else than behaviour).
QUICK_CTEST = ("grammar_golden|grammar_compiler_messages|grammar_typed_args|"
               "check_grammar_|router_shell_command_file|router_shell_replay|"
               "hello_shell_session|readme_example")
TEST_SECONDS = 20  # the fast tests take 2 s; a loaded machine, ten times that
# What those tests run (the rest of the build is left as it was).
TARGETS = ("cliparse_tests", "grammar_tests", "cliparse-gen", "typed_args_c99",
           "typed_args_cxx17", "readme_example", "check_event_loop",
           "check_router_shell", "router_shell", "hello_shell")

# --- finding sites ---------------------------------------------------------

RELATIONAL = {"<": "<=", "<=": "<", ">": ">=", ">=": ">", "==": "!=",
              "!=": "=="}
RELATIONAL_RE = re.compile(r"(?<= )(<=|>=|==|!=|<|>)(?= )")
LOGICAL_RE = re.compile(r"(?<= )(&&|\|\|)(?= )")
NOT_RE = re.compile(r"(?<=[(\s])!(?=[\w(*])")
CONDITION_RE = re.compile(r"\b(if|while) \(")
NUMBER_RE = re.compile(r"(?<![\w.'])(0[xX][0-9a-fA-F]+|\d+)([uUlL]*)(?![\w.'])")
KEYWORDS = ("return", "if", "while", "for", "switch", "case", "else", "do",
            "delete", "break", "continue", "goto", "sizeof", "static_assert",
            "using", "typedef", "namespace", "new")
CALL_RE = re.compile(r"^(\s*)([A-Za-z_][\w:.\[\]]*(?:->[\w.\[\]]+)*)\s*\(.*\);\s*$")


def mask_code(line, in_comment):
    """The line with its comments, strings and character literals blanked
    (same length), and whether a block comment is still open at its end."""
    out = []
    i, n = 0, len(line)
    while i < n:
        if in_comment:
            end = line.find("*/", i)
            if end < 0:
                out.append(" " * (n - i))
                return "".join(out), True
            out.append(" " * (end + 2 - i))
            i = end + 2
            in_comment = False
            continue
        c = line[i]
        if line.startswith("//", i):
            out.append(" " * (n - i))
            break
        if line.startswith("/*", i):
            in_comment = True
            continue
        if c in "\"'":
            j = i + 1
            while j < n and line[j] != c:
                j += 2 if line[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + "_" * (j - i - 2) + c if j - i >= 2 else c)
            i = j
            continue
        out.append(c)
        i += 1
    return "".join(out), in_comment


def closing_paren(code, start):
    """The index of the parenthesis that closes the one at start, or -1."""
    depth = 0
    for i in range(start, len(code)):
        if code[i] == "(":
            depth += 1
        elif code[i] == ")":
            depth -= 1
            if depth == 0:
                return i
    return -1


def balanced(code):
    return code.count("(") == code.count(")")


def line_mutations(code, line):
    """(kind, column, old, new) for each fault the line can take; code is
    the masked line, line the real one (the replacement is made in it)."""
    found = []
    for m in RELATIONAL_RE.finditer(code):
        found.append(("relational", m.start(), m.group(1), RELATIONAL[m.group(1)]))
    for m in LOGICAL_RE.finditer(code):
        found.append(("logical", m.start(), m.group(1),
                      "||" if m.group(1) == "&&" else "&&"))
    for m in NOT_RE.finditer(code):
        found.append(("not-removed", m.start(), "!", ""))
    for m in CONDITION_RE.finditer(code):
        open_at = m.end() - 1
        close = closing_paren(code, open_at)
        if close > open_at + 1:
            inner = line[open_at + 1:close]
            found.append(("not-added", open_at + 1, inner, "!(" + inner + ")"))
    numbers = list(NUMBER_RE.finditer(code))
    # A row of a data table (code points, widths) is data, not logic.
    if len(numbers) >= 4:
        numbers = []
    for m in numbers:
        text, suffix = m.group(1), m.group(2)
        value = int(text, 16) if text[:2] in ("0x", "0X") else int(text)
        fmt = (lambda v: hex(v)) if text[:2] in ("0x", "0X") else str
        found.append(("constant+1", m.start(), text + suffix, fmt(value + 1) + suffix))
        if value > 0:
            found.append(("constant-1", m.start(), text + suffix,
                          fmt(value - 1) + suffix))
    m = CALL_RE.match(code)
    if m and balanced(code) and m.group(2).split("(")[0] not in KEYWORDS:
        start = len(m.group(1))
        found.append(("call-deleted", start, line[start:].rstrip("\n"), ";"))
    return found


def folder_of(path):
    parts = path.split("/")
    if parts[0] == "tools":
        return "tools/grammar" if parts[1] == "grammar" else parts[1]
    return parts[1] if len(parts) > 2 else "parser"


def source_files():
    files = []
    for top in SOURCES:
        for base, dirs, names in os.walk(os.path.join(SOURCE, top)):
            dirs.sort()
            for name in sorted(names):
                if name.endswith((".cpp", ".h", ".c")):
                    files.append(os.path.relpath(os.path.join(base, name), SOURCE))
    return sorted(files)


def find_sites():
    """Every mutant of the sources: dicts with a stable id."""
    sites = []
    for path in source_files():
        with open(os.path.join(SOURCE, path), encoding="utf-8") as f:
            lines = f.read().split("\n")
        seen = {}
        in_comment = False
        for number, line in enumerate(lines, 1):
            code, in_comment = mask_code(line, in_comment)
            stripped = code.strip()
            if not stripped or stripped.startswith("#"):
                continue
            places = {}
            for kind, column, old, new in line_mutations(code, line):
                place = places.get(kind, 0)
                places[kind] = place + 1
                key = (line.strip(), kind, place)
                repeat = seen.get(key, 0)
                seen[key] = repeat + 1
                digest = hashlib.sha1(
                    f"{path}|{line.strip()}|{kind}|{place}|{repeat}".encode()
                ).hexdigest()[:12]
                mutated = line[:column] + new + line[column + len(old):]
                sites.append({"id": digest, "file": path, "line": number,
                              "kind": kind, "folder": folder_of(path),
                              "before": line.strip(), "after": mutated.strip(),
                              "column": column, "old": old, "new": new})
    return sites


def sample(sites, count, seed, folder):
    """The count sites whose hash with the seed is least: a site keeps its
    rank whatever other sites come and go."""
    pool = [s for s in sites if folder is None or s["folder"] == folder]
    pool.sort(key=lambda s: hashlib.sha1(f"{seed}|{s['id']}".encode()).hexdigest())
    return pool[:count]


def read_equivalent():
    marked = {}
    if os.path.exists(EQUIVALENT):
        with open(EQUIVALENT, encoding="utf-8") as f:
            for line in f:
                line = line.split("#", 1)
                fields = line[0].split()
                if fields:
                    marked[fields[0]] = line[1].strip() if len(line) > 1 else ""
    return marked


# --- running mutants -------------------------------------------------------

def run(cmd, cwd, seconds, log):
    """Runs cmd in a process group of its own: its exit status, or None when
    it ran out of time (the group is then ended)."""
    with open(log, "ab") as out:
        out.write(("$ " + " ".join(cmd) + "\n").encode())
        out.flush()
        proc = subprocess.Popen(cmd, cwd=cwd, stdout=out, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, start_new_session=True)
        try:
            return proc.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            return None


def sync_tree(source, target):
    """Copies the tree (without its builds, .git and logs) where it differs,
    so that the copy's unchanged files keep their times and the build stays
    incremental; files gone from the tree go from the copy too."""
    wanted = set()
    for base, dirs, names in os.walk(source):
        rel = os.path.relpath(base, source)
        if rel == ".":
            dirs[:] = [d for d in dirs if not d.startswith("build") and d != ".git"]
        for name in names:
            if name.endswith(".log"):
                continue
            path = os.path.normpath(os.path.join(rel, name))
            wanted.add(path)
            src, dst = os.path.join(source, path), os.path.join(target, path)
            if os.path.exists(dst):
                with open(src, "rb") as a, open(dst, "rb") as b:
                    if a.read() == b.read():
                        continue
            os.makedirs(os.path.dirname(dst), exist_ok=True)
            shutil.copyfile(src, dst)  # a time now: make sees the change
            shutil.copymode(src, dst)
    for base, _, names in os.walk(target):
        for name in names:
            path = os.path.relpath(os.path.join(base, name), target)
            if path not in wanted:
                os.remove(os.path.join(target, path))


class Worker:
    def __init__(self, root, number, jobs):
        self.dir = os.path.join(root, f"w{number}")
        self.src = os.path.join(self.dir, "src")
        self.build = os.path.join(self.dir, "build")
        self.jobs = jobs

    def prepare(self):
        os.makedirs(self.src, exist_ok=True)
        sync_tree(SOURCE, self.src)
        log = os.path.join(self.dir, "prepare.log")
        if not os.path.exists(os.path.join(self.build, "CMakeCache.txt")):
            if run(["cmake", "-S", self.src, "-B", self.build,
                    "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DCLIPARSE_WERROR=OFF"],
                   self.dir, 600, log) != 0:
                sys.exit(f"mutate: configuring {self.build} failed ({log})")
        if self.make(log, everything=True) != 0 or self.tests(log) != "passed":
            sys.exit(f"mutate: the unchanged tree fails its tests ({log})")

    def make(self, log, everything=False):
        targets = [] if everything else ["--target", *TARGETS]
        return run(["cmake", "--build", self.build, f"-j{self.jobs}", *targets],
                   self.dir, 900, log)

    def tests(self, log):
        binaries = [os.path.join(self.build, "tests", "cliparse_tests"),
                    os.path.join(self.build, "tests", "grammar", "grammar_tests")]
        for binary in binaries:
            rc = run([binary, "--gtest_brief=1"], self.build, TEST_SECONDS, log)
            if rc is None:
                # Once more, showing each test: a test that waits on
                # something the machine shares (the system log's socket, a
                # terminal under load) may hang once without a fault.
                rc = run([binary], self.build, TEST_SECONDS, log)
            if rc is None:
                return "hung"
            if rc != 0:
                return "failed"
        rc = run(["ctest", "--test-dir", self.build, "-R", QUICK_CTEST,
                  "--timeout", str(TEST_SECONDS)], self.build, 4 * TEST_SECONDS, log)
        return "hung" if rc is None else "failed" if rc != 0 else "passed"

    def trial(self, site):
        """The mutant's verdict: unbuilt, noticed (and how) or unnoticed."""
        path = os.path.join(self.src, site["file"])
        with open(path, encoding="utf-8") as f:
            original = f.read()
        lines = original.split("\n")
        line = lines[site["line"] - 1]
        column = site["column"]
        if line.strip() != site["before"] or line[column:column + len(site["old"])] != site["old"]:
            return "stale", ""
        lines[site["line"] - 1] = line[:column] + site["new"] + line[column + len(site["old"]):]
        log = os.path.join(self.dir, "mutant.log")
        open(log, "w").close()
        try:
            with open(path, "w", encoding="utf-8") as f:
                f.write("\n".join(lines))
            started = time.time()
            rc = self.make(log)
            if rc != 0:
                with open(log, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                # A compiler's or the linker's complaint: the mutant is not
                # code; a later build step (the grammar compiler run on a
                # grammar) failing is a fault noticed.
                if rc is None or re.search(r"\.(cpp|h|c):\d+:(\d+:)? error:|"
                                           r"undefined reference|collect2", text):
                    return "unbuilt", ""
                shutil.copyfile(log, os.path.join(self.dir, f"build-{site['id']}.log"))
                return "noticed", "build"
            verdict = self.tests(log)
            how = f"{verdict} in {time.time() - started:.0f} s"
            return ("unnoticed", how) if verdict == "passed" else ("noticed", how)
        finally:
            with open(path, "w", encoding="utf-8") as f:
                f.write(original)


def run_sample(chosen, args):
    import concurrent.futures
    import threading
    root = os.path.join(ROOT, args.build_root)
    results_path = os.path.join(root, f"results-seed{args.seed}{args.tag}.jsonl")
    done = {}
    if os.path.exists(results_path) and not args.fresh:
        with open(results_path, encoding="utf-8") as f:
            for line in f:
                r = json.loads(line)
                done[r["id"]] = r
    elif os.path.exists(results_path):
        os.remove(results_path)
    if args.carry:
        # Tests were only added since that run: what it noticed stays
        # noticed, and only the rest is run again.
        with open(os.path.join(root, f"results-seed{args.seed}{args.carry}.jsonl"),
                  encoding="utf-8") as f:
            for r in map(json.loads, f):
                if r["verdict"] in ("noticed", "unbuilt") and r["id"] not in done:
                    done[r["id"]] = dict(r, how=f"as in{args.carry}: {r['how']}")
    todo = [s for s in chosen if s["id"] not in done]
    workers = [Worker(root, k, max(1, args.cores // args.workers))
               for k in range(args.workers)]
    print(f"mutate: {len(chosen)} mutants, {len(todo)} to run on "
          f"{len(workers)} workers", flush=True)
    for worker in workers if todo else []:
        worker.jobs, jobs = args.cores, worker.jobs
        worker.prepare()
        worker.jobs = jobs
    lock = threading.Lock()
    queue = list(todo)

    def work(worker):
        while True:
            with lock:
                if not queue:
                    return
                site = queue.pop(0)
            verdict, how = worker.trial(site)
            record = dict(site, verdict=verdict, how=how)
            with lock:
                done[site["id"]] = record
                with open(results_path, "a", encoding="utf-8") as f:
                    f.write(json.dumps(record) + "\n")
                print(f"{len(done):4d} {verdict:9s} {site['id']} {site['file']}:"
                      f"{site['line']} {site['kind']} {how}", flush=True)

    with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
        list(pool.map(work, workers))
    return [done[s["id"]] for s in chosen if s["id"] in done]


def report(results, args):
    equivalent = read_equivalent()
    folders = {}
    unnoticed = []
    for r in results:
        row = folders.setdefault(r["folder"], [0, 0, 0, 0])  # built noticed equiv unbuilt
        if r["verdict"] in ("unbuilt", "stale"):
            row[3] += 1
            continue
        if r["verdict"] == "unnoticed" and r["id"] in equivalent:
            row[2] += 1
            continue
        row[0] += 1
        if r["verdict"] == "noticed":
            row[1] += 1
        else:
            unnoticed.append(r)
    lines = [f"Mutants: seed {args.seed}, {len(results)} sampled",
             "", "| folder | built | equivalent | noticed | share |",
             "|---|---:|---:|---:|---:|"]
    total = [0, 0, 0, 0]
    for name in sorted(folders):
        b, n, e, _ = folders[name]
        total = [t + v for t, v in zip(total, folders[name])]
        share = f"{100 * n / b:.0f}%" if b else "-"
        lines.append(f"| {name} | {b} | {e} | {n} | {share} |")
    b, n, e, u = total
    lines.append(f"| all | {b} | {e} | {n} | {100 * n / b:.0f}% |" if b else "| all | 0 |")
    lines.append(f"\n{u} did not build. Unnoticed:")
    for r in sorted(unnoticed, key=lambda r: (r["file"], r["line"])):
        lines.append(f"- {r['id']} {r['file']}:{r['line']} {r['kind']}: "
                     f"`{r['before']}` -> `{r['after']}`")
    text = "\n".join(lines)
    print(text)
    path = os.path.join(ROOT, args.build_root, f"report-seed{args.seed}{args.tag}.md")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("-n", "--count", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("-j", "--workers", type=int, default=2)
    parser.add_argument("--cores", type=int, default=4,
                        help="build jobs shared by the workers (default 4)")
    parser.add_argument("--folder", help="only this folder's sites (engine, tools/grammar, ...)")
    parser.add_argument("--build-root", default="build-mutate")
    parser.add_argument("--tag", default="", help="a suffix for the results' file names")
    parser.add_argument("--fresh", action="store_true", help="forget earlier results")
    parser.add_argument("--carry", metavar="TAG",
                        help="take the noticed and unbuilt mutants of the run "
                        "tagged TAG as they were (tests only added since)")
    parser.add_argument("--list", action="store_true", help="list the sample only")
    parser.add_argument("--report", action="store_true", help="report the results so far")
    parser.add_argument("--show", metavar="ID", help="the mutant's change")
    parser.add_argument("--source", help="the tree to copy (default: this one), "
                        "e.g. an export of an earlier revision for a table before")
    args = parser.parse_args()
    # A shell's background job ignores SIGINT and SIGQUIT, and so would
    # the tests it starts (the job-control tests need them).
    signal.signal(signal.SIGINT, signal.default_int_handler)
    signal.signal(signal.SIGQUIT, signal.SIG_DFL)
    if args.source:
        global SOURCE
        SOURCE = os.path.abspath(args.source)
    sites = find_sites()
    if args.show:
        for s in sites:
            if s["id"] == args.show:
                print(f"{s['file']}:{s['line']} {s['kind']} ({s['folder']})\n"
                      f"- {s['before']}\n+ {s['after']}")
                return
        sys.exit(f"mutate: no mutant {args.show}")
    chosen = sample(sites, args.count, args.seed, args.folder)
    if args.list:
        for s in chosen:
            print(f"{s['id']} {s['file']}:{s['line']} {s['kind']}: {s['after']}")
        print(f"{len(chosen)} of {len(sites)} sites", file=sys.stderr)
        return
    if args.report:
        path = os.path.join(ROOT, args.build_root, f"results-seed{args.seed}{args.tag}.jsonl")
        with open(path, encoding="utf-8") as f:
            recorded = {r["id"]: r for r in map(json.loads, f)}
        report([recorded[s["id"]] for s in chosen if s["id"] in recorded], args)
        return
    report(run_sample(chosen, args), args)


if __name__ == "__main__":
    main()
