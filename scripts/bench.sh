#!/usr/bin/env bash
# Builds the benchmarks in Release without sanitizers and runs each of them. Every folder of
# bench/ with a CMakeLists.txt builds one program named bench-<folder>.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${CORVANE_BENCH_BUILD:-$here/build/bench}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_SANITIZE=OFF >/dev/null
targets=()
for dir in "$here"/bench/*/; do
  [ -f "$dir/CMakeLists.txt" ] && targets+=("bench-$(basename "$dir")")
done
[ "${#targets[@]}" -gt 0 ] || { echo "bench: nothing to run"; exit 0; }
cmake --build "$build" -j "${CORVANE_BUILD_JOBS:-2}" --target "${targets[@]}"

status=0
for target in "${targets[@]}"; do
  echo "== $target"
  "$build/$target" || status=1
done
exit "$status"
