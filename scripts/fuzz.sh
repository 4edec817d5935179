#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each on its committed corpus.
#   scripts/fuzz.sh --quick        a few seconds per target (part of the test command)
#   scripts/fuzz.sh [SECONDS [TARGET...]]
#                                  longer runs, each target for SECONDS or 10 million executions,
#                                  whichever comes first; new inputs found go to build/fuzz/corpus-new.
#                                  TARGET is a name such as "routing"; all targets when none is given.
#   scripts/fuzz.sh --minimise     merges build/fuzz/corpus-new into the committed corpora, keeping
#                                  only inputs that add coverage (run after a long run)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build/fuzz"
seconds=300
quick=0
minimise=0
if [ "${1:-}" = "--quick" ]; then quick=1; seconds=5
elif [ "${1:-}" = "--minimise" ]; then minimise=1
elif [ -n "${1:-}" ]; then seconds="$1"; shift; fi
only=()
if [ "$quick" -eq 0 ] && [ "$minimise" -eq 0 ]; then only=("$@"); fi

selected() {
  [ "${#only[@]}" -eq 0 ] && return 0
  local wanted
  for wanted in "${only[@]}"; do [ "$1" = "$wanted" ] && return 0; done
  return 1
}

# Several runs may start at once (one per target, say): they build one after the other.
mkdir -p "$build"
exec {lock}>"$build/.build-lock"
flock "$lock"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCORVANE_FUZZ=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
flock -u "$lock"

export ASAN_OPTIONS="detect_leaks=1"
if [ "$minimise" -eq 1 ]; then
  for target in "$build"/fuzz-*; do
    [ -x "$target" ] || continue
    name="${target##*/fuzz-}"
    merged="$build/corpus-merged/$name"
    rm -rf "$merged" && mkdir -p "$merged" "$build/corpus-new/$name"
    "$target" -merge=1 "$merged" "$here/fuzz/corpus/$name" "$build/corpus-new/$name" 2>"$build/fuzz-$name.merge.log" \
      || { tail -20 "$build/fuzz-$name.merge.log"; exit 1; }
    rm -rf "$here/fuzz/corpus/$name" && mv "$merged" "$here/fuzz/corpus/$name"
    echo "== fuzz-$name: $(ls "$here/fuzz/corpus/$name" | wc -l) inputs after minimising"
  done
  exit 0
fi
for target in "$build"/fuzz-*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  selected "${name#fuzz-}" || continue
  corpus="$here/fuzz/corpus/${name#fuzz-}"
  work="$build/corpus-new/${name#fuzz-}"
  mkdir -p "$work"
  echo "== $name: ${seconds}s on $(ls "$corpus" | wc -l) seed inputs"
  if [ "$quick" -eq 1 ]; then
    # New inputs go to the build directory; the committed corpus is only read.
    "$target" -max_total_time="$seconds" -print_final_stats=0 -artifact_prefix="$build/" "$work" "$corpus" \
      2>"$build/$name.log" \
      || { tail -50 "$build/$name.log"; exit 1; }
  else
    "$target" -max_total_time="$seconds" -runs=10000000 -artifact_prefix="$build/" "$work" "$corpus"
  fi
done
echo "fuzz: all targets ran clean"
