#!/usr/bin/env bash
# The headless half of the demo: a private X server, the agent in it, screenshots, then a
# clean stop with SIGTERM, as a logout would do it.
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
for _ in $(seq 100); do [ -s "$log" ] && break; sleep 0.1; done
sleep 2
import -window root "$out/screen.png"
echo "Screenshot: $out/screen.png"

kill -TERM "$agent"
wait "$agent" && status=0 || status=$?
echo "Agent ended with status $status. Its log ($log):"
cat "$log"
grep -q ': OnExit$' "$log"
