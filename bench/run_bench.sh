#!/usr/bin/env bash
# End-to-end timing of lintrova --batch against GNU diff, git diff --no-index
# and the read floor (wc -l), all on the same generated inputs in one run.
# Prints a Markdown table on stdout; progress goes to stderr.
#
# Usage: run_bench.sh [--quick | --full] [--runs N] [--inputs DIR] [--seed N]
#                     [--reference OTHER] [LINTROVA]
#   --quick      10k and 100k sizes only (no 1M-line list), 3 runs (about a minute)
#   --full       also the worst case at 1M lines (adds several minutes)
#   --runs N     runs per command (default 5); the median is reported
#   --inputs DIR generate into DIR and keep it (default: a temporary folder)
#   --reference OTHER  also run every lintrova command with the binary OTHER
#                (an earlier build) and check that both write the same listing
#                and exit status; a difference is listed and makes the exit 1
#   --window W   the window benchmark (default: bench/lintrova_window_bench in
#                LINTROVA's build folder, when it is there): Start to the
#                viewer shown on a 200k-line pair, against --batch
#   LINTROVA     the binary (default: ../build/lintrova next to this script)
# Exit status 1 when some command ended with an unexpected status (listed
# below the table); diff and git diff exiting 1 on differences is expected.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
quick=0
full=0
runs=
inputs=
seed=1
bin=
reference=
window=

while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --full) full=1 ;;
    --runs) runs=$2; shift ;;
    --inputs) inputs=$2; shift ;;
    --seed) seed=$2; shift ;;
    --reference) reference=$2; shift ;;
    --window) window=$2; shift ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "run_bench.sh: unknown option $1" >&2; exit 2 ;;
    *) bin=$1 ;;
  esac
  shift
done
[ -n "$runs" ] || { [ $quick = 1 ] && runs=3 || runs=5; }
[ -n "$bin" ] || bin=$here/../build/lintrova
[ -x "$bin" ] || { echo "run_bench.sh: no lintrova binary at $bin (pass its path)" >&2; exit 2; }
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")
[ -n "$window" ] || window=$(dirname "$bin")/bench/lintrova_window_bench

work=$(mktemp -d "${TMPDIR:-/tmp}/lintrova-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
[ -n "$inputs" ] || inputs=$work/inputs
mkdir -p "$inputs"

# lintrova is timed from a copy, as diff and git are installed programs: a
# file just written by the linker (in many small writes) takes about 0.1 ms
# longer to start than the same bytes written in one go, as copying or
# installing writes them (more page faults on its text), a tenth of a run
# on small files. The listings are checked with the binary itself.
timed=$work/lintrova
cp "$bin" "$timed"

echo "Generating inputs in $inputs" >&2
gen_args=("$inputs" --seed "$seed")
[ $quick = 1 ] && gen_args+=(--quick)
[ $full = 1 ] && gen_args+=(--full)
python3 "$here/gen_inputs.py" "${gen_args[@]}"

# One command a line: pair, label, argv (tab-separated). diff and git diff
# get OLD NEW, lintrova NEW OLD, as each of them expects.
plan=$work/plan.tsv
: > "$plan"
emit() {
  local IFS=$'\t'
  printf '%s\n' "$*" >> "$plan"
}
while IFS=$'\t' read -r name kind _lines _what; do
  old=$inputs/$name.old
  new=$inputs/$name.new
  [ "$kind" = window ] && continue
  emit "$name" "wc -l" wc -l "$old" "$new"
  if [ "$kind" = even ]; then
    emit "$name" "diff" diff "$old" "$new"
    emit "$name" "git diff" git diff --no-index --no-color --no-ext-diff "$old" "$new"
    emit "$name" "lintrova Long" "$timed" --batch --type Long "$new" "$old"
    emit "$name" "lintrova Delta" "$timed" --batch --type Delta "$new" "$old"
    continue
  fi
  if [ "$kind" = biglist ]; then
    emit "$name" "sort+comm" bash -c 'comm -3 <(sort "$1") <(sort "$2")' sh "$old" "$new"
    emit "$name" "lintrova Long Clnc" "$timed" --batch --type Long --opts Clnc "$new" "$old"
    continue
  fi
  emit "$name" "diff" diff "$old" "$new"
  emit "$name" "git diff" git diff --no-index --no-color --no-ext-diff "$old" "$new"
  if [ "$kind" = list ]; then
    emit "$name" "sort+comm" bash -c 'comm -3 <(sort "$1") <(sort "$2")' sh "$old" "$new"
  fi
  emit "$name" "lintrova Long" "$timed" --batch --type Long "$new" "$old"
  emit "$name" "lintrova Delta" "$timed" --batch --type Delta "$new" "$old"
  emit "$name" "lintrova -u" "$timed" --batch -u "$new" "$old"
  emit "$name" "lintrova Ovsum" "$timed" --batch --type Ovsum "$new" "$old"
  emit "$name" "lintrova Long Fmvl" "$timed" --batch --type Long --opts Fmvl "$new" "$old"
  emit "$name" "lintrova Long Dcpp" "$timed" --batch --type Long --dp Dcpp "$new" "$old"
  emit "$name" "lintrova Delta All" "$timed" --batch --type Delta --set-lines All "$new" "$old"
  if [ "$kind" = list ]; then
    emit "$name" "lintrova Long Clnc" "$timed" --batch --type Long --opts Clnc "$new" "$old"
  fi
done < "$inputs/pairs.tsv"

echo "Timing, $runs runs per command" >&2
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
echo "Machine: $(nproc) CPUs, ${cpu:-unknown CPU}; $(diff --version | head -n 1); $(git --version)"
echo "Median wall time of $runs runs, after one untimed run (a command slower than 3 s"
echo "in that run: it and 2 more). × diff is the median over diff's median on the same pair."
status=0
python3 "$here/bench_runner.py" "$plan" --pairs "$inputs/pairs.tsv" --runs "$runs" || status=$?

# The window: Start to the single-list viewer shown (offscreen), against the
# same compare with --batch, both medians of the same number of runs.
if [ -x "$window" ]; then
  while IFS=$'\t' read -r name kind _lines _what; do
    [ "$kind" = window ] || continue
    echo >&2 "Timing the window on $name"
    python3 - "$bin" "$window" "$inputs/$name.new" "$inputs/$name.old" "$runs" "$name" <<'PY'
import statistics, subprocess, sys, time
lintrova, window, new, old, runs, name = sys.argv[1:7]
runs = int(runs)
def batch():
    t = time.perf_counter()
    subprocess.run([lintrova, "--batch", "--type", "Chng", new, old], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return (time.perf_counter() - t) * 1000
batch()
times = []
shown = []
for _ in range(runs):
    times.append(batch())
    out = subprocess.run([window, "--runs", "1", "--type", "Chng", new, old], capture_output=True, text=True,
                         env={"QT_QPA_PLATFORM": "offscreen", "PATH": "/usr/bin:/bin"}).stdout.split()
    shown.append((float(out[1]), float(out[3])))
b = statistics.median(times)
s = statistics.median(t for t, _ in shown)
v = statistics.median(o for _, o in shown)
print()
print(f"Window ({name}, Chng, offscreen, median of {runs} interleaved runs): Start to the viewer shown "
      f"{s:.1f} ms; --batch {b:.1f} ms (whole process); the viewer's opening {v:.1f} ms; "
      f"{s / (b + v):.2f} times --batch plus the opening.")
PY
  done < "$inputs/pairs.tsv"
fi

# The listings must not change with the speed: compare with an earlier build.
if [ -n "$reference" ]; then
  echo >&2 "Checking the listings against $reference"
  same=0
  differ=0
  while IFS=$'\t' read -r name label prog rest; do
    [ "$prog" = "$timed" ] || continue
    # A unified diff is no listing, and an earlier build may not make one.
    [ "$label" != "lintrova -u" ] || continue
    IFS=$'\t' read -r -a args <<< "$rest"
    "$bin" "${args[@]}" > "$work/a.out" 2> /dev/null && a=0 || a=$?
    "$reference" "${args[@]}" > "$work/b.out" 2> /dev/null && b=0 || b=$?
    if [ "$a" = "$b" ] && cmp -s "$work/a.out" "$work/b.out"; then
      same=$((same + 1))
    else
      differ=$((differ + 1))
      echo "Listing differs from the reference: $name, $label"
    fi
  done < "$plan"
  echo
  echo "Listings identical to the reference build: $same of $((same + differ))."
  [ $differ -eq 0 ] || status=1
fi
exit $status
