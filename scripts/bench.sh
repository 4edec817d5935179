#!/usr/bin/env bash
# Builds the benchmarks in Release without sanitizers, runs each of them and ends with one table
# of every comparison. Every folder of bench/ with a CMakeLists.txt builds one program named
# bench-<folder>, run without arguments.
#
# A benchmark tells the table its results on standard output, one line per row, fields separated
# by one tab (bench/common/BenchRow.h prints them):
#   ROW  benchmark  unit  ours-best  ours-median  reference  reference-best  reference-median  aim
# - benchmark: what is measured ("download 256 MiB"); reference: what it is compared with
#   ("openssl s_client"); unit: the unit of the four numbers ("s", "ms", "MB/s", "MiB", "/min").
# - The numbers are plain decimals; best and median are over a few runs that alternate the two
#   sides. The best is the lowest sample, or the highest when the aim starts with ">=".
# - aim: "<=X" or ">=X", a bound on the ratio ours / reference.
# The table shows each side's best and median, the two ratios (best / best, median / median)
# and whether the median ratio meets the aim. 0 / 0 counts as a ratio of 1. The rows of the last
# run stay in <build>/bench-rows.tsv.
# Every other line of a benchmark is shown as it comes.
#
# Environment: CORVANE_BENCH_BUILD (build directory, default build/bench), CORVANE_BUILD_JOBS,
# CORVANE_BENCH_ONLY (space-separated folder names to run, default all), CORVANE_BENCH_IDLE_SECONDS
# (the idle window of bench-desktop, default 60).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${CORVANE_BENCH_BUILD:-$here/build/bench}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_SANITIZE=OFF >/dev/null
targets=()
for dir in "$here"/bench/*/; do
  name="$(basename "$dir")"
  [ -f "$dir/CMakeLists.txt" ] || continue
  if [ -n "${CORVANE_BENCH_ONLY:-}" ] && [[ " $CORVANE_BENCH_ONLY " != *" $name "* ]]; then
    continue
  fi
  targets+=("bench-$name")
done
[ "${#targets[@]}" -gt 0 ] || { echo "bench: nothing to run"; exit 0; }
cmake --build "$build" -j "${CORVANE_BUILD_JOBS:-2}" --target "${targets[@]}"

# The rows of the last run stay beside the programs.
rows="$build/bench-rows.tsv"
: >"$rows"
status=0
for target in "${targets[@]}"; do
  echo "== $target"
  # The rows go to the table; the rest is shown as it comes.
  set +e
  "$build/$target" | while IFS= read -r line; do
    if [[ "$line" == ROW$'\t'* ]]; then printf '%s\n' "$line" >>"$rows"; else printf '%s\n' "$line"; fi
  done
  code="${PIPESTATUS[0]}"
  set -e
  [ "$code" -eq 0 ] || { status=1; echo "$target failed with status $code"; }
done

echo
awk -F'\t' '
  function ratio(a, b) { return b == 0 ? (a == 0 ? 1 : -1) : a / b }
  function shown(r) { return r < 0 ? "inf" : sprintf("%.2f", r) }
  function meets(r, aim,   bound) {
    bound = substr(aim, 3) + 0
    if (r < 0) return substr(aim, 1, 2) == ">="
    return substr(aim, 1, 2) == ">=" ? r >= bound : r <= bound
  }
  BEGIN {
    format = "%-34s %-24s %-5s %12s %12s %12s %12s %10s %10s  %-6s %s\n"
    printf format, "benchmark", "reference", "unit", "ours best", "ours median", "ref best", "ref median",
           "ratio best", "ratio med", "aim", "result"
  }
  $1 == "ROW" && NF >= 9 {
    best = ratio($4, $7); median = ratio($5, $8)
    printf format, $2, $6, $3, sprintf("%.4g", $4), sprintf("%.4g", $5), sprintf("%.4g", $7), sprintf("%.4g", $8),
           shown(best), shown(median), $9, meets(median, $9) ? "met" : "MISSED"
  }
' "$rows"
exit "$status"
