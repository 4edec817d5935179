#!/usr/bin/env bash
# Builds the cross-thread request test with ThreadSanitizer, linked against the agent's layers up
# to the task library, which use the toolkit's base library only (no GUI, no X server needed),
# and runs it a number of times.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${CORVANE_TSAN_BUILD:-$here/build/tsan}"
jobs="${CORVANE_JOBS:-$(nproc)}"
repeat="${CORVANE_TSAN_REPEAT:-20}"

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_TSAN=ON >/dev/null
cmake --build "$build" -j "$jobs"

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
# ThreadSanitizer cannot map its shadow memory under the large address randomisation of recent
# kernels; running without randomisation avoids that.
run=("$build/tsan-requests" --gtest_repeat="$repeat" --gtest_brief=1)
if setarch "$(uname -m)" -R true 2>/dev/null; then
  setarch "$(uname -m)" -R "${run[@]}"
else
  "${run[@]}"
fi
