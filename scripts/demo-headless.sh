#!/usr/bin/env bash
# The headless half of the demo: a private X server with a notification area (trayer), the
# agent in it, a screenshot while the progress window shows the package retrieval, one of the
# browser window the agent opens after the run, one with the icon's menu open, one after a click
# on each tile of the demo home page (each opens in its own engine, the last in the real browser
# when the demo has one), then a clean stop with SIGTERM, as a logout would do it.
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
  for _ in $(seq 100); do xdotool search --onlyvisible --name ' - Corvane demo home$' >/dev/null 2>&1 && break; sleep 0.1; done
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

# A click on each tile of the demo home page: the engine host asks the agent, which opens the
# page in the engine whose zones take it (the last tile's in the real browser, when the demo
# configuration has one). A picture of each.
home_window() { xdotool search --onlyvisible --name ' - Corvane demo home$' 2>/dev/null | head -1 || true; }
# The home page shows in the Office engine's window, so the Office tile, whose page replaces it,
# comes last.
for tile in "legacy:448:185: - Supplier portal$" "public:726:185: - Public web$" \
            "browser:170:303:^Your own browser.*(Firefox|Chromium)" "office:170:185: - Office$"; do
  IFS=: read -r name x y title <<<"$tile"
  [ "$name" != browser ] || [ -n "${CORVANE_DEMO_REAL_BROWSER:-}" ] || continue
  window="$(home_window)"
  [ -n "$window" ] || { echo "The demo home page is not on screen: no clicks on its tiles"; break; }
  xdotool windowraise "$window"
  sleep 0.5
  xdotool mousemove "$x" "$y"
  sleep 0.3
  xdotool click 1
  opened=""
  for _ in $(seq 150); do
    opened="$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1 || true)"
    [ -n "$opened" ] && break
    sleep 0.2
  done
  if [ -z "$opened" ]; then
    echo "The $name tile opened no window"
    continue
  fi
  xdotool windowraise "$opened"
  # The title comes with the page's first bytes; the picture waits for the page to be drawn.
  sleep 2
  import -window root "$out/tile-$name.png"
  echo "Screenshot after a click on the $name tile ($(xdotool getwindowname "$opened")): $out/tile-$name.png"
done

kill -TERM "$agent"
wait "$agent" && status=0 || status=$?
echo "Agent ended with status $status. Its log ($log):"
cat "$log"
if [ -f "$hostlog" ]; then
  echo "The browser's command log ($hostlog):"
  cat "$hostlog"
fi
grep -q ': OnExit$' "$log"
