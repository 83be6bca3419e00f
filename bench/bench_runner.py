#!/usr/bin/env python3
"""Times the commands of a benchmark plan and prints a Markdown table.

The plan is a text file, one command a line, fields separated by tabs:
    pair  label  argv0  argv1 ...
Commands of one pair are run round-robin (run 1 of each, then run 2 of each,
...), each in its own process, so drift of the machine hits all of them alike.

The first run of each command is under /usr/bin/time -f %M for its peak
memory (for a shell pipeline: the largest process in it, not the sum) and
also warms the page cache; its time is not used. The N timed runs that follow
are started directly, since the wrapper's millisecond or two would weigh on
the 10k-line pairs. Without /usr/bin/time the peak comes from wait4 and
cannot be told apart from this runner's own size (a forked child starts as a
copy of it), so it is shown as "<= floor" when it is no larger.

Usage: bench_runner.py PLAN [--pairs pairs.tsv] [--runs N] [--slow S]
  --slow S   a command whose first run takes longer than S seconds is run
             3 times in all, the first one counted (default 3)
"""

import argparse
import os
import resource
import shlex
import statistics
import subprocess
import sys
import tempfile
import time

# Exit statuses that are not trouble: diff and git diff say 1 for "differ".
OK_STATUS = {"wc -l": {0}, "sort+comm": {0}}
DEFAULT_OK = {0, 1}


GNU_TIME = "/usr/bin/time"


def run_once(argv, env, errfile, memfile=None):
    """Wall seconds, peak RSS in KiB, exit status, standard error."""
    errfile.seek(0)
    errfile.truncate()
    if memfile:
        argv = [GNU_TIME, "-q", "-f", "%M", "-o", memfile] + argv
    t0 = time.perf_counter()
    p = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=errfile, env=env)
    _, status, usage = os.wait4(p.pid, 0)
    elapsed = time.perf_counter() - t0
    p.returncode = os.waitstatus_to_exitcode(status)
    rss = usage.ru_maxrss
    if memfile:
        with open(memfile) as f:
            rss = int(f.read().split()[-1])
    errfile.seek(0)
    return elapsed, rss, p.returncode, errfile.read().decode(errors="replace")


def load_plan(path):
    pairs = {}
    for line in open(path):
        line = line.rstrip("\n")
        if not line:
            continue
        pair, label, *argv = line.split("\t")
        pairs.setdefault(pair, []).append({"label": label, "argv": argv, "times": [],
                                           "rss": 0, "first": 0.0, "status": set(), "stderr": ""})
    return pairs


def fmt_ms(seconds):
    ms = seconds * 1000
    return f"{ms:.1f}" if ms < 100 else f"{ms:.0f}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("plan")
    ap.add_argument("--pairs")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--slow", type=float, default=3.0)
    a = ap.parse_args()

    about = {}
    if a.pairs:
        for line in open(a.pairs):
            f = line.rstrip("\n").split("\t")
            if len(f) >= 4:
                about[f[0]] = (f[2], f[3])

    env = dict(os.environ, LC_ALL="C", GIT_CONFIG_NOSYSTEM="1", GIT_PAGER="cat")
    plan = load_plan(a.plan)
    have_time = os.access(GNU_TIME, os.X_OK)
    floor_kib = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    with tempfile.TemporaryFile() as errfile, tempfile.NamedTemporaryFile() as mem:
        for pair, cmds in plan.items():
            print(f"  {pair}", end="", file=sys.stderr, flush=True)
            for r in range(a.runs + 1):
                for c in cmds:
                    slow = c["first"] > a.slow if r > 0 else False
                    if slow and len(c["times"]) >= min(3, a.runs):
                        continue
                    t, rss, status, err = run_once(c["argv"], env, errfile,
                                                   mem.name if r == 0 and have_time else None)
                    if r == 0:
                        c["first"] = t
                        c["rss"] = rss
                        if t > a.slow:
                            c["times"].append(t)
                    else:
                        c["times"].append(t)
                        if not have_time:
                            c["rss"] = max(c["rss"], rss)
                    c["status"].add(status)
                    if err and not c["stderr"]:
                        c["stderr"] = err.strip()
                print(".", end="", file=sys.stderr, flush=True)
            print(file=sys.stderr)

    if have_time:
        print("Peak RSS is GNU time's %M of an extra first run, which also warms the page cache.\n")
    else:
        print(f"Peak RSS is wait4's ru_maxrss; values up to this runner's own "
              f"{floor_kib / 1024:.1f} MiB cannot be told apart from it.\n")
    print("| Input | Lines | Command | Median ms | × diff | Peak RSS MiB | Runs | Exit |")
    print("|---|---:|---|---:|---:|---:|---:|---|")
    troubles, notes = [], []
    for pair, cmds in plan.items():
        diff = next((c for c in cmds if c["label"] == "diff"), None)
        base = statistics.median(diff["times"]) if diff else None
        diff_status = diff["status"] if diff else set()
        lines, what = about.get(pair, ("", ""))
        for i, c in enumerate(cmds):
            med = statistics.median(c["times"])
            ratio = f"{med / base:.2f}" if base else ""
            ok = OK_STATUS.get(c["label"], DEFAULT_OK)
            status = ",".join(str(s) for s in sorted(c["status"]))
            bad = not c["status"] <= ok
            if bad:
                status = f"**{status}**"
                troubles.append((pair, c))
            elif (c["label"].startswith("lintrova") and len(diff_status) == 1
                  and c["status"] != diff_status and not ("Dcpp" in c["label"] and c["status"] == {0})):
                notes.append(f"- {pair}: `{c['label']}` exit {status}, diff exit "
                             f"{','.join(map(str, sorted(diff_status)))}")
            name = f"{pair} ({what})" if i == 0 and what else (pair if i == 0 else "")
            if not have_time and c["rss"] <= floor_kib:
                rss = f"<= {floor_kib / 1024:.1f}"
            else:
                rss = f"{c['rss'] / 1024:.1f}"
            print(f"| {name} | {lines if i == 0 else ''} | {c['label']} | {fmt_ms(med)} | {ratio} | "
                  f"{rss} | {len(c['times'])} | {status} |")
    if troubles:
        print("\nCommands that failed (exit status outside the expected set):\n")
        for pair, c in troubles:
            msg = c["stderr"].splitlines()[0] if c["stderr"] else "(no message)"
            print(f"- {pair}: `{shlex.join(c['argv'])}` → exit "
                  f"{','.join(map(str, sorted(c['status'])))}: {msg}")
    if notes:
        print("\nExit status that differs from diff's on the same pair:\n")
        print("\n".join(notes))
    return 1 if troubles else 0


if __name__ == "__main__":
    sys.exit(main())
