#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, runs every CTest test under a private X server, then replays the
# fuzz targets on their corpora for a few seconds each.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${CORVANE_TEST_BUILD:-$here/build/test}"
jobs="$(nproc)"

"$here/scripts/install-deps.sh"

# Objects compiled in another checkout are reused: ccache sees paths relative to this one.
export CCACHE_BASEDIR="$here" CCACHE_NOHASHDIR=1

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$jobs"

export LSAN_OPTIONS="suppressions=$here/tests/lsan.supp:print_suppressions=0"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
  ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300

# The cross-thread requests once more under ThreadSanitizer, without the toolkit's GUI.
"$here/scripts/tsan.sh"

"$here/scripts/fuzz.sh" --quick
