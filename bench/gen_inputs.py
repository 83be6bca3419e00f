#!/usr/bin/env python3
"""Writes the benchmark input pairs into a folder.

Every pair is NAME.old / NAME.new, and pairs.tsv lists them one a line:
name, kind (text, even: evenly spaced edits, list, biglist: a list timed
only against sort+comm, or window: timed in the window only),
line count of the old file, what the pair is.
The output depends only on the seed, so two machines measure the same bytes.

Evenly spaced pairs (kind "even"): a change, insert or delete every k lines
of unique-line, CSV-like, log-like or source-like text, so that the runs
between edits are all about as long.

Usage: gen_inputs.py OUTDIR [--seed N] [--quick | --full]
  --quick   only the 10k and 100k sizes (the identical pair at 100k lines),
            no 1M-line list
  --full    also the worst case at 1M lines (minutes of lintrova time), and
            the evenly spaced pairs at 1M lines in all four kinds of text
            (by default only the unique lines)
"""

import argparse
import os
import random
import sys

SIZES = [("10k", 10_000), ("100k", 100_000), ("1M", 1_000_000)]
RATES = [("0.1", 0.001), ("1", 0.01), ("10", 0.10)]

WORDS = ("count index buffer length offset table entry line record result value state "
         "node item key name text file block size limit first last next prev total "
         "left right start stop head tail flag mode type pos data list set map").split()
TYPES = ["int", "int32_t", "std::size_t", "bool", "char*", "auto", "double", "const char*"]
CALLS = ["Append", "Find", "Reset", "Read", "Write", "Check", "Update", "Compute", "Lookup"]


def ident(r):
    """An identifier like buffer_count or lineIndex."""
    a, b = r.choice(WORDS), r.choice(WORDS)
    return a + "_" + b if r.random() < 0.5 else a + b.capitalize()


def statement(r, ind):
    """One line of a function body at indentation depth ind."""
    pad = "  " * ind
    k = r.random()
    if k < 0.30:
        return f"{pad}{r.choice(TYPES)} {ident(r)} = {ident(r)} + {r.randint(0, 99)};"
    if k < 0.50:
        return f"{pad}{ident(r)} = {r.choice(CALLS)}({ident(r)}, {ident(r)});"
    if k < 0.62:
        return f"{pad}// {r.choice(WORDS)} the {r.choice(WORDS)} before the {r.choice(WORDS)}"
    if k < 0.72:
        return f"{pad}{r.choice(CALLS)}({ident(r)});"
    if k < 0.80:
        return f"{pad}++{ident(r)};"
    if k < 0.88:
        return f"{pad}return {ident(r)};"
    return f'{pad}Log("{r.choice(WORDS)} %d", {ident(r)});  /* {r.choice(WORDS)} */'


def source_lines(r, count):
    """About count lines of C-like source: functions with nested blocks, block
    comments, blank lines and many repeated short lines ("}", "{", "")."""
    out = []
    while len(out) < count:
        if r.random() < 0.3:
            out.append("/*")
            for _ in range(r.randint(1, 4)):
                out.append(f" * {ident(r)}: {' '.join(r.choice(WORDS) for _ in range(r.randint(3, 9)))}")
            out.append(" */")
        out.append(f"static {r.choice(TYPES)} {r.choice(CALLS)}{ident(r).capitalize()}({r.choice(TYPES)} {ident(r)})")
        out.append("{")
        depth = 1
        for _ in range(r.randint(4, 30)):
            k = r.random()
            if k < 0.12 and depth < 5:
                out.append("  " * depth + f"if ({ident(r)} > {r.randint(0, 9)}) {{")
                depth += 1
            elif k < 0.20 and depth < 5:
                out.append("  " * depth + f"for (int i = 0; i < {ident(r)}; ++i) {{")
                depth += 1
            elif k < 0.30 and depth > 1:
                depth -= 1
                out.append("  " * depth + "}")
            elif k < 0.36:
                out.append("")
            else:
                out.append(statement(r, depth))
        while depth > 1:
            depth -= 1
            out.append("  " * depth + "}")
        out.append("}")
        out.append("")
    del out[count:]
    return out


def worst_lines(r, count):
    """Half blank lines and long runs of one identical line: the most
    duplicate keys a matcher can meet."""
    out = []
    while len(out) < count:
        k = r.random()
        if k < 0.4:
            out.extend([""] * r.randint(20, 400))
        elif k < 0.7:
            out.extend([r.choice(["}", "  return 0;", "    x = 0;", "#"])] * r.randint(50, 2000))
        else:
            for _ in range(r.randint(10, 200)):
                out.append("" if r.random() < 0.5 else statement(r, r.randint(0, 3)))
    del out[count:]
    return out


def long_lines(r, count):
    """Lines of 2000 to 6000 characters (generated data, minified code)."""
    out = []
    for _ in range(count):
        parts = []
        n = 0
        target = r.randint(2000, 6000)
        while n < target:
            p = f"{ident(r)}={r.randint(0, 99999)};"
            parts.append(p)
            n += len(p)
        out.append("".join(parts))
    return out


def change_line(r, line):
    if not line.strip():
        return statement(r, 1)
    if r.random() < 0.5:
        return line + f" + {r.randint(1, 9)}"
    return statement(r, (len(line) - len(line.lstrip())) // 2)


def whitespace_change(r, line):
    k = r.random()
    if k < 0.4:
        return "  " + line
    if k < 0.7:
        return line.replace(" ", "  ", 1) if " " in line.strip() else line + " "
    return line + "   "


def edit(r, lines, rate, make_line):
    """A copy of lines with about rate * len(lines) edits: inserts, deletes,
    changed lines and whitespace-only changes, then a few moved blocks."""
    n = len(lines)
    ops = max(1, round(n * rate))
    where = dict.fromkeys(sorted(r.sample(range(n), min(ops, n))))
    out = []
    for i, line in enumerate(lines):
        if i not in where:
            out.append(line)
            continue
        k = r.random()
        if k < 0.25:
            out.append(line)
            out.extend(make_line(r) for _ in range(r.randint(1, 3)))
        elif k < 0.45:
            pass  # deleted
        elif k < 0.80:
            out.append(change_line(r, line))
        else:
            out.append(whitespace_change(r, line))
    moves = min(5, max(1, ops // 100))
    for _ in range(moves):
        size = r.randint(5, 40)
        if len(out) < 4 * size:
            break
        start = r.randrange(0, len(out) - size)
        block = out[start:start + size]
        del out[start:start + size]
        dest = r.randrange(0, len(out))
        out[dest:dest] = block
    return out


def unique_lines(r, count):
    """Numbered lines with a value: every line differs from the others by a
    few digits, so their keys lie close together."""
    return [f"line {i} some text here value={r.randint(0, 999999)}" for i in range(count)]


def csv_lines(r, count):
    return [f"{i},{ident(r)},{r.randint(1, 500)},{r.randint(0, 9999)}.{r.randint(0, 99):02d},"
            f"{r.choice(['open', 'paid', 'sent', 'void'])}" for i in range(count)]


def log_lines(r, count):
    out = []
    for i in range(count):
        t = i // 7
        out.append(f"2027-01-02 {t // 3600 % 24:02d}:{t // 60 % 60:02d}:{t % 60:02d}.{r.randint(0, 999):03d} "
                   f"{r.choice(['INFO', 'INFO', 'INFO', 'WARN', 'DEBUG'])} [worker-{r.randint(1, 16)}] "
                   f"{r.choice(CALLS).lower()} {ident(r)} id={r.randint(0, 10**8)} took {r.randint(1, 900)} ms")
    return out


TEXT_KINDS = [("uniq", unique_lines, "unique lines"), ("csv", csv_lines, "CSV rows"),
              ("log", log_lines, "log lines"), ("src", source_lines, "source")]
EDITS = [("chg", "changed"), ("ins", "inserted"), ("del", "deleted")]


def every_k(lines, k, how):
    """A line changed (a few characters added), inserted or deleted after
    every k-1 unchanged lines."""
    out = []
    for i, line in enumerate(lines):
        if i % k != k - 1:
            out.append(line)
        elif how == "chg":
            out.append(line + " x1")
        elif how == "ins":
            out.append(line)
            out.append(f"added {i}")
    return out


def write(path, lines):
    with open(path, "w", encoding="ascii", newline="\n") as f:
        if lines:
            f.write("\n".join(lines))
            f.write("\n")


def unordered_list(r, count):
    names = {}  # a dict keeps insertion order; a set's order would vary with PYTHONHASHSEED
    while len(names) < count:
        names[f"{r.choice(WORDS)}-{r.choice(WORDS)}-{r.randint(0, 999)}.{r.randint(0, 99)}"] = None
    return list(names)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("outdir")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--quick", action="store_true")
    ap.add_argument("--full", action="store_true")
    a = ap.parse_args()
    os.makedirs(a.outdir, exist_ok=True)
    sizes = SIZES[:2] if a.quick else SIZES
    rows = []

    def rng(name):
        return random.Random(f"{a.seed}/{name}")

    def pair(name, kind, old, new, what):
        write(os.path.join(a.outdir, name + ".old"), old)
        write(os.path.join(a.outdir, name + ".new"), new)
        rows.append(f"{name}\t{kind}\t{len(old)}\t{what}")
        print(f"  {name}: {len(old)} / {len(new)} lines", file=sys.stderr)

    for label, n in sizes:
        base = source_lines(rng(f"src{label}"), n)
        for rlabel, rate in RATES:
            r = rng(f"src{label}-e{rlabel}")
            pair(f"src{label}_e{rlabel}", "text", base,
                 edit(r, base, rate, lambda r: statement(r, r.randint(1, 3))),
                 f"source, {rlabel}% edits")
        if n == sizes[-1][1]:
            pair(f"src{label}_same", "text", base, list(base), "identical files")

    for label, n in [("100k", 100_000)] + ([("1M", 1_000_000)] if a.full else []):
        base = worst_lines(rng(f"worst{label}"), n)
        pair(f"worst{label}_e1", "text", base,
             edit(rng(f"worst{label}-e1"), base, 0.01, lambda r: statement(r, 1)),
             "50% blank, long identical runs, 1% edits")

    # Evenly spaced edits: at 10k and 100k lines every kind of text, each k
    # with one kind of edit in turn; at 1M lines the unique lines (all four
    # kinds with --full).
    for label, n in sizes:
        kinds = TEXT_KINDS if n < 1_000_000 or a.full else TEXT_KINDS[:1]
        for t, (tlabel, make, twhat) in enumerate(kinds):
            base = make(rng(f"even{label}-{tlabel}"), n)
            for j, k in enumerate([2, 5, 10, 30, 100] if n < 1_000_000 else [2, 10, 30, 100]):
                elabel, ewhat = EDITS[(t + j) % 3]
                pair(f"{tlabel}{label}_{elabel}{k}", "even", base, every_k(base, k, elabel),
                     f"{twhat}, one {ewhat} every {k}")

    pair("empty", "text", [], [], "two empty files")

    # The pair the window is timed on (run_bench.sh: Start to the viewer
    # shown, against --batch), not in the main table.
    base = source_lines(rng("window"), 200_000)
    pair("window200k_e1", "window", base, edit(rng("window-e1"), base, 0.01, lambda r: statement(r, 1)),
         "source, 1% edits, timed in the window")

    base = long_lines(rng("long"), 4000)
    pair("long4k_e1", "text", base,
         edit(rng("long-e1"), base, 0.01, lambda r: long_lines(r, 1)[0]),
         "lines of 2000-6000 chars, 1% edits")

    r = rng("list")
    names = unordered_list(r, 101_000)
    old = names[:100_000]
    new = names[1_000:]  # 1% dropped, 1% added
    r.shuffle(old)
    r.shuffle(new)
    pair("list100k", "list", old, new, "unordered lists, 1% added/removed")

    if not a.quick:
        # Too large for the text compares on unordered lines (diff takes
        # minutes): only the read floor, sort+comm and the line-list compare.
        r = rng("list1M")
        names = unordered_list(r, 1_010_000)
        old = names[:1_000_000]
        new = names[10_000:]
        r.shuffle(old)
        r.shuffle(new)
        pair("list1M", "biglist", old, new, "unordered lists, 1% added/removed")

    with open(os.path.join(a.outdir, "pairs.tsv"), "w") as f:
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
