#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, warnings in our own code as errors, runs every CTest test under a
# private X server, then replays the fuzz targets on their corpora for a few seconds each.
#
# --stress: the same build and CTest tests on a busy machine instead: a CPU hog keeps every core
# busy while each test runs up to three times and stops at its first failure (two at a time);
# a test that depends on timing fails there. The fuzz and thread-sanitizer runs are left out.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${CORVANE_TEST_BUILD:-$here/build/test}"
jobs="$(nproc)"
stress=0
case "${1:-}" in
  "") ;;
  --stress) stress=1 ;;
  *) echo "usage: $0 [--stress]" >&2; exit 2 ;;
esac

"$here/scripts/install-deps.sh"

# Objects compiled in another checkout are reused: ccache sees paths relative to this one.
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON -DCORVANE_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"

export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Every process the suite starts carries this mark in its environment (the programs the tests
# start inherit it); this shell does not.
mark="corvane-test-run-$$-$(date +%s%N)"

# Processes of this run still alive: those with the mark, and programs of the build directory
# that were not running before it.
suite_processes() {
  local pid exe
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    [ "$pid" = "$$" ] && continue
    exe="$(readlink "/proc/$pid/exe" 2>/dev/null || true)"
    if tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "CORVANE_TEST_RUN=$mark" ||
      { [ -n "$exe" ] && [[ "$exe" == "$build"/* ]] && ! grep -qxF "$pid" <<<"$before"; }; then
      echo "$pid $(tr '\0' ' ' 2>/dev/null <"/proc/$pid/cmdline")"
    fi
  done
}
before="$(for pid in $(ls /proc | grep -E '^[0-9]+$'); do
  [[ "$(readlink "/proc/$pid/exe" 2>/dev/null)" == "$build"/* ]] && echo "$pid"; done || true)"

ctest_options=(-j "$jobs")
if [ "$stress" = 1 ]; then
  # The hog ends with this script, however it ends; its own timeout is the last resort.
  stress-ng --cpu "$(nproc)" --timeout 4h >/dev/null 2>&1 &
  hog=$!
  trap 'kill "$hog" 2>/dev/null || true; wait "$hog" 2>/dev/null || true' EXIT
  trap 'exit 130' INT TERM
  ctest_options=(-j 2 --repeat until-fail:3)
fi

status=0
CORVANE_TEST_RUN="$mark" xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --test-dir "$build" --output-on-failure "${ctest_options[@]}" --timeout 300 || status=$?

# Each test program's group is killed as it ends; give the kernel a moment to deliver that.
for _ in $(seq 50); do
  left="$(suite_processes)"
  [ -z "$left" ] && break
  sleep 0.2
done
if [ -n "$left" ]; then
  echo "Processes started by the tests are still running:" >&2
  echo "$left" >&2
  status=1
fi
[ "$status" = 0 ] || exit "$status"
[ "$stress" = 0 ] || exit 0

# The cross-thread requests once more under ThreadSanitizer, without the toolkit's GUI.
"$here/scripts/tsan.sh"

"$here/scripts/fuzz.sh" --quick
