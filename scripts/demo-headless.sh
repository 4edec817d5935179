#!/usr/bin/env bash
# The headless half of the demo: a private X server with a notification area (trayer), the
# agent in it, a screenshot while the progress window shows the package retrieval, one of the
# browser window the agent opens after the run, one with the icon's menu open, one of the real
# browser engine (when the demo has one) with the demo home page, then a clean stop with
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
# A notification area on the top edge, as a desktop panel would hold it.
tray=""
if command -v trayer >/dev/null; then
  trayer --edge top --align right --widthtype percent --width 100 --height 28 --SetDockType true \
    --transparent true --alpha 0 --tint 0x3c4a5a >"$out/trayer.log" 2>&1 &
  tray=$!
  trap 'kill $tray $xvfb 2>/dev/null || true' EXIT
  for _ in $(seq 50); do xdotool search --class trayer >/dev/null 2>&1 && break; sleep 0.1; done
fi

agent_program="$1"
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
# The browser (the reference engine host) shows its home page once it has acknowledged.
hostlog="$XDG_DATA_HOME/Corvane/data/engine-host.log"
if wait_for_log 'browser acknowledged' 600; then
  for _ in $(seq 100); do xdotool search --onlyvisible --name 'Demo browser - ' >/dev/null 2>&1 && break; sleep 0.1; done
  # The web view draws the page a moment after its window appears.
  sleep 3
fi
import -window root "$out/screen.png"
echo "Screenshot after the run, with the browser window: $out/screen.png"

# The icon's menu, opened by a right click on the icon in the notification area.
if [ -n "$tray" ] && icon="$(xdotool search --onlyvisible --class trayer 2>/dev/null | head -1)" && [ -n "$icon" ]; then
  eval "$(xdotool getwindowgeometry --shell "$icon")"
  xdotool mousemove "$((X + WIDTH - 14))" "$((Y + HEIGHT / 2))" click 3
  sleep 1
  import -window root "$out/menu.png"
  echo "Screenshot of the notification icon's menu: $out/menu.png"
  xdotool key Escape
fi

# A real browser engine (when the demo configuration has one): a second start of the agent hands
# it the page of the home page's last link, which the agent routes to that browser.
if [ -n "${CORVANE_DEMO_REAL_BROWSER:-}" ]; then
  page="file://$XDG_DATA_HOME/Corvane/packages/demo-browser/sites/browser/index.html"
  "$agent_program" "$page" || echo "The agent did not take $page"
  for _ in $(seq 300); do
    xdotool search --onlyvisible --name '^Your own browser.*(Firefox|Chromium)' >/dev/null 2>&1 && break
    sleep 0.2
  done
  sleep 2
  import -window root "$out/real-browser.png"
  echo "Screenshot of $CORVANE_DEMO_REAL_BROWSER opened by the agent with $page: $out/real-browser.png"
fi

kill -TERM "$agent"
wait "$agent" && status=0 || status=$?
echo "Agent ended with status $status. Its log ($log):"
cat "$log"
if [ -f "$hostlog" ]; then
  echo "The browser's command log ($hostlog):"
  cat "$hostlog"
fi
grep -q ': OnExit$' "$log"
