#!/usr/bin/env bash
# The headless half of the demo: a private X server, the agent in it, a screenshot while the
# progress window shows the package retrieval and one after the run, then a clean stop with
# SIGTERM, as a logout would do it.
#   demo-headless.sh OUTPUT_DIR AGENT [ARGS...]
set -euo pipefail
out="$1"; shift
display=":$(( (RANDOM % 400) + 100 ))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

"$@" &
agent=$!
log="$XDG_DATA_HOME/Corvane/data/agent.log"
# Waits up to $2 tenths of a second for a log line containing $1.
wait_for_log() {
  for _ in $(seq "$2"); do
    grep -q -- "$1" "$log" 2>/dev/null && return 0
    kill -0 "$agent" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

if wait_for_log 'Retrieving Corvane packages' 600; then
  sleep 0.3
  import -window root "$out/splash.png"
  echo "Screenshot while the packages arrive: $out/splash.png"
fi
wait_for_log 'CKwTask: event 510/0' 600 || true
sleep 1
import -window root "$out/screen.png"
echo "Screenshot after the run: $out/screen.png"

kill -TERM "$agent"
wait "$agent" && status=0 || status=$?
echo "Agent ended with status $status. Its log ($log):"
cat "$log"
grep -q ': OnExit$' "$log"
