#!/usr/bin/env bash
# Soak: one agent against the development server, 300 configuration reloads in a row, then 100
# URL openings forwarded by second agent starts. Every 50 iterations it prints the agent's open
# file descriptors, threads and resident memory (from /proc), and it fails when any of them
# has grown beyond noise after the warm-up (the first 50 iterations of each half).
#   scripts/soak.sh [BUILD_DIR]     (default build/soak, configured when missing and brought up to date;
#                                    a build without sanitizers, whose memory use is the real one)
# The reloads go through the notification icon's menu, as a user does it: a notification area
# (trayer) on the private X server, a right click on the icon, a click on "Reload
# configuration", the third of the menu's five items of equal height.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$src/build/soak}"
reloads="${SOAK_RELOADS:-300}"
openings="${SOAK_OPENINGS:-100}"
every="${SOAK_EVERY:-50}"
# Growth allowed after the warm-up: descriptors and threads, and resident memory in KiB.
fd_noise=2
thread_noise=2
rss_noise_kib=$((6 * 1024))

# Built every time, so that a change since the last soak is what gets measured.
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
nice ninja -C "$build" corvane-agent corvane-devserver corvane-engine-host >/dev/null

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work"/{home,tmp,data,config/Halvorn,etc-xdg,run}
cp -r "$build/demo" "$work/content"
export HOME="$work/home" TMPDIR="$work/tmp" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
  XDG_CONFIG_DIRS="$work/etc-xdg" XDG_RUNTIME_DIR="$work/run" LANG=C.UTF-8
unset LC_ALL LANGUAGE http_proxy https_proxy all_proxy DBUS_SESSION_BUS_ADDRESS

display=":$(( (RANDOM % 400) + 500 ))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

trayer --edge top --align left --widthtype request --height 32 >"$work/trayer.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdotool search --onlyvisible --class trayer >/dev/null 2>&1 && break; sleep 0.1; done

"$build/corvane-devserver" --content "$work/content" --port 0 >"$work/server.out" 2>"$work/server.log" &
pids+=($!)
for _ in $(seq 100); do grep -q '^port ' "$work/server.out" 2>/dev/null && break; sleep 0.1; done
port="$(sed -n 's/^port //p' "$work/server.out")"
fingerprint="$(sed -n 's/^fingerprint //p' "$work/server.out")"
server="127.0.0.1:$port"
printf '[Agent]\nShowNotifications=0\n[Agent/ServerFingerprint]\n%s=%s\n' "$server" "$fingerprint" \
  >"$work/config/Halvorn/Corvane.conf"

log="$work/data/Corvane/data/agent.log"
"$build/corvane-agent" -O -s "$server" -l demo -w demo >"$work/agent.out" 2>&1 &
agent=$!
pids+=($agent)

count() {
  local n
  n="$(grep -c -- "$1" "$log" 2>/dev/null)" || true
  echo "${n:-0}"
}
# Waits up to 120 s until the log holds more than $2 lines with $1.
wait_count() {
  for _ in $(seq 1200); do
    [ "$(count "$1")" -gt "$2" ] && return 0
    kill -0 "$agent" 2>/dev/null || { echo "the agent has ended" >&2; tail -20 "$log" >&2; return 1; }
    sleep 0.1
  done
  echo "timed out waiting for '$1'" >&2; tail -20 "$log" >&2
  return 1
}
sample() {
  local fds threads rss
  fds="$(ls "/proc/$agent/fd" | wc -l)"
  threads="$(sed -n 's/^Threads:[[:space:]]*//p' "/proc/$agent/status")"
  rss="$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$agent/status")"
  echo "$fds $threads $rss"
}
failed=0
# Compares the last sample of a half with the one after its warm-up.
judge() {
  local what="$1" base="$2" last="$3"
  read -r bf bt br <<<"$base"
  read -r lf lt lr <<<"$last"
  if [ "$lf" -gt $((bf + fd_noise)) ]; then echo "FAIL $what: descriptors grew $bf -> $lf"; failed=1; fi
  if [ "$lt" -gt $((bt + thread_noise)) ]; then echo "FAIL $what: threads grew $bt -> $lt"; failed=1; fi
  if [ "$lr" -gt $((br + rss_noise_kib)) ]; then echo "FAIL $what: resident memory grew $br -> $lr KiB"; failed=1; fi
}

wait_count 'CKwTask: event 510/0' 0
tray="$(xdotool search --onlyvisible --class trayer | head -1)"
eval "$(xdotool getwindowgeometry --shell "$tray")"
icon_x=$((X + WIDTH / 2)) icon_y=$((Y + HEIGHT / 2))
visible() { xdotool search --onlyvisible --pid "$agent" 2>/dev/null | sort || true; }
# The splash of the first run is gone once only the icon is left.
for _ in $(seq 200); do [ "$(visible | wc -l)" -le 1 ] && break; sleep 0.1; done
reload() {
  local before menu="" id
  before="$(visible)"
  xdotool mousemove "$icon_x" "$icon_y" click 3
  # The menu is the new window of the agent that is larger than the toolkit's 10x10 helpers.
  for _ in $(seq 100); do
    for id in $(comm -13 <(echo "$before") <(visible)); do
      eval "$(xdotool getwindowgeometry --shell "$id")"
      if [ "$WIDTH" -gt 20 ] && [ "$HEIGHT" -gt 20 ] && [ "$X" -ge 0 ]; then menu="$id"; break; fi
    done
    [ -n "$menu" ] && break
    sleep 0.05
  done
  [ -n "$menu" ] || { echo "no menu opened from the icon" >&2; return 1; }
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * 5 / 10)) click 1
}

printf '%-10s %6s %5s %8s %7s %9s\n' phase step fds threads rss_kib seconds
start=$SECONDS
printf '%-10s %6d %5s %8s %7s %9d\n' start 0 $(sample) 0
ends="$(count 'CKwTask: event 510/0')"
base=""
for i in $(seq "$reloads"); do
  reload
  wait_count 'CKwTask: event 510/0' "$ends"
  ends=$((ends + 1))
  if [ $((i % every)) -eq 0 ]; then
    now="$(sample)"
    printf '%-10s %6d %5s %8s %7s %9d\n' reload "$i" $now $((SECONDS - start))
    [ "$i" -eq "$every" ] && base="$now"
    last="$now"
  fi
done
[ "$(count 'OnMenuEvent: 200')" -ge "$reloads" ] || { echo "the reloads did not come from the menu" >&2; exit 1; }
judge reloads "$base" "$last"

opened="$(count 'IPC OpenUrl(')"
for i in $(seq "$openings"); do
  "$build/corvane-agent" "https://intranet.example.com/soak/$i" >>"$work/second.out" 2>&1
  wait_count 'IPC OpenUrl(' "$opened"
  opened=$((opened + 1))
  if [ $((i % every)) -eq 0 ]; then
    now="$(sample)"
    printf '%-10s %6d %5s %8s %7s %9d\n' open-url "$i" $now $((SECONDS - start))
    [ "$i" -eq "$every" ] && base="$now"
    last="$now"
  fi
done
judge "URL openings" "$base" "$last"

kill "$agent"
[ "$failed" -eq 0 ] && echo "soak passed" || echo "soak failed"
exit "$failed"
