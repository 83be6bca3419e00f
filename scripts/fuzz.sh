#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer included) and runs each for a bounded time over
# a copy of its seed corpus, so the repository is left as it is. Exits
# nonzero when a target finds a crash, a hang, a sanitizer report or a broken
# listing invariant; the input is then kept in the reported artifact folder.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET]     (default 60, or $FUZZ_SECONDS)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${FUZZ_SECONDS:-60}}
jobs=$(nproc 2>/dev/null || echo 2)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLINTROVA_FUZZ=ON -DLINTROVA_TESTS=OFF -DLINTROVA_GUI=OFF >/dev/null
cmake --build build-fuzz -j "$jobs" --target compare_fuzz line_list_fuzz

work=$(mktemp -d "${TMPDIR:-/tmp}/lintrova-fuzz-run-XXXXXX")
status=0
for target in compare line_list; do
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  cp fuzz/corpus/"$target"/* "$work/$target/corpus/"
  echo "fuzzing ${target}_fuzz for ${seconds} s"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
      build-fuzz/"${target}_fuzz" -max_len=4096 -timeout=20 -rss_limit_mb=2048 \
      -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$work/$target/artifacts/" "$work/$target/corpus" \
      >"$work/$target/log" 2>&1; then
    status=1
    tail -n 60 "$work/$target/log"
    echo "${target}_fuzz failed; the input is in $work/$target/artifacts/" >&2
    continue
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$work/$target/log" || true
done
[ "$status" -eq 0 ] && rm -rf "$work"
exit "$status"
