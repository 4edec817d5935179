#!/usr/bin/env bash
# The agent with Debian's Firefox ESR and Chromium as standalone engines, configured with the
# documents of docs/engines.md, under a private X server and D-Bus session bus, with the
# development server and a local web server for the pages. For each browser: connecting starts
# it on the start page its settings give (so they were written where it reads them), a second
# start of the agent hands it one URL and then another (which reach the running browser, not a
# new one), and Quit in the agent's window closes it with nothing left running. Screenshots and
# logs go to build/browsers-e2e/. Installs firefox-esr and chromium (large downloads), so it is
# not part of scripts/test.sh.
#   browsers-e2e.sh [firefox-esr|chromium ...]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build/release"
out="$here/build/browsers-e2e"

if [ "${1:-}" != "--inside" ]; then
  "$here/scripts/install-deps.sh"
  wanted=(firefox-esr chromium python3 dbus)
  missing=()
  for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    echo "Installing: ${missing[*]}"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" --target corvane-agent corvane-devserver
  rm -rf "$out"
  mkdir -p "$out"
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" dbus-run-session -- "$0" --inside "$@"
fi
shift

browsers=("$@")
[ ${#browsers[@]} -gt 0 ] || browsers=(firefox-esr chromium)
firefox-esr --version
chromium --version 2>/dev/null

fail() { echo "FAILED ($browser): $*"; [ -f "${log:-}" ] && tail -40 "$log"; exit 1; }

# Waits up to $2 seconds for a visible window whose title starts with $1; prints its title.
wait_for_window() {
  local title
  for _ in $(seq $(($2 * 5))); do
    title="$(xdotool search --onlyvisible --name "^$1" getwindowname 2>/dev/null | head -1 || true)"
    [ -n "$title" ] && { echo "$title"; return 0; }
    sleep 0.2
  done
  return 1
}

# The document NAME of the guide, with its example sites moved to the local web server; as
# root, Chromium needs --no-sandbox (never used for real users).
local_document() {
  "$here/scripts/engine-document.sh" "$1" | python3 -c '
import json, re, sys
document = json.loads(re.sub(r"https://[a-z.]+\.example\.com", "http://127.0.0.1:" + sys.argv[1], sys.stdin.read()))
for engine in document["configs"].values():
    if engine["command"][0] == "chromium" and sys.argv[2] == "0":
        engine["command"].append("--no-sandbox")
print(json.dumps(document, indent=2))' "$2" "$(id -u)"
}

run_browser() {
  browser="$1"
  local dir="$out/$browser"
  mkdir -p "$dir/home" "$dir/web" "$dir/content"
  export HOME="$dir/home" XDG_DATA_HOME="$dir/home/.local/share" XDG_CONFIG_HOME="$dir/home/.config"
  unset XDG_CURRENT_DESKTOP DESKTOP_SESSION BROWSER
  log="$XDG_DATA_HOME/Corvane/data/agent.log"
  for page in "index:Intranet home" "one:Page one" "two:Page two"; do
    printf '<!doctype html><title>%s</title><h1>%s</h1><p>Opened by the Corvane agent.</p>\n' \
      "${page#*:}" "${page#*:}" >"$dir/web/${page%%:*}.html"
  done
  python3 -m http.server --bind 127.0.0.1 --directory "$dir/web" 0 >"$dir/web.out" 2>&1 &
  local web=$!
  local webport=""
  for _ in $(seq 300); do
    webport="$(sed -n 's/^Serving HTTP on .* port \([0-9]*\).*/\1/p' "$dir/web.out" 2>/dev/null)"
    [ -n "$webport" ] && break; sleep 0.1
  done
  [ -n "$webport" ] || fail "the web server did not start"

  local_document "$browser" "$webport" >"$dir/content/config.json"
  echo '{"demo": {"password": "demo"}}' >"$dir/content/users.json"
  local engine
  engine="$(python3 -c 'import json,sys; print(next(iter(json.load(open(sys.argv[1]))["configs"])))' "$dir/content/config.json")"
  local session="$XDG_DATA_HOME/Corvane/exec/$engine"

  "$build/corvane-devserver" --content "$dir/content" --port 0 >"$dir/devserver.out" 2>"$dir/devserver.log" &
  local server=$!
  for _ in $(seq 100); do grep -q "^port " "$dir/devserver.out" 2>/dev/null && break; sleep 0.1; done
  local port fingerprint
  port="$(sed -n 's/^port //p' "$dir/devserver.out")"
  fingerprint="$(sed -n 's/^fingerprint //p' "$dir/devserver.out")"
  [ -n "$port" ] || fail "the development server did not start"
  mkdir -p "$XDG_CONFIG_HOME/Halvorn"
  printf '[Agent]\nShowNotifications=0\n[Agent/ServerFingerprint]\n127.0.0.1:%s=%s\n' "$port" "$fingerprint" \
    >"$XDG_CONFIG_HOME/Halvorn/Corvane.conf"

  echo "== $browser: engine '$engine', pages on 127.0.0.1:$webport, server on 127.0.0.1:$port"
  "$build/corvane-agent" --debug -s "127.0.0.1:$port" -l demo -w demo >"$dir/agent.out" 2>&1 &
  local agent=$!

  local title
  title="$(wait_for_window "Intranet home" 90)" || fail "no browser window with the start page"
  echo "start page after connecting: '$title'"
  case "$browser" in
    firefox-esr)
      [ -f "$session/profile/prefs.js" ] || fail "Firefox did not use the profile in $session/profile"
      grep -qF "\"browser.download.dir\", \"$session/downloads\"" "$session/profile/user.js" ||
        fail "user.js does not name the session directory"
      echo "profile: $session/profile (prefs.js written by Firefox, user.js by the agent with \$(session_dir) expanded)" ;;
    chromium)
      grep -q '"startup_urls"' "$session/chromium/Default/Preferences" || fail "Preferences not in $session/chromium"
      [ -f "$session/chromium/Local State" ] || fail "Chromium did not use $session/chromium"
      echo "profile: $session/chromium (Default/Preferences written by the agent, Local State by Chromium)" ;;
  esac

  local pages=(one two)
  for page in "${pages[@]}"; do
    "$build/corvane-agent" "http://127.0.0.1:$webport/$page.html" || fail "the second start of the agent failed"
    title="$(wait_for_window "Page $page" 60)" || fail "page $page did not reach the browser"
    echo "after 'corvane-agent http://127.0.0.1:$webport/$page.html': '$title'"
  done
  local launches
  launches="$(grep -c 'Launching cmd ' "$log" || true)"
  echo "launches of the browser's command: $launches (the first start and one second start per further URL)"
  [ "$launches" -eq 3 ] || fail "expected 3 launches, saw $launches"
  grep -q 'did not take' "$log" && fail "a hand-over was reported as failed"
  # The title comes with the page's first bytes; the picture waits for the page to be drawn.
  sleep 2
  import -window root "$out/$browser.png"
  echo "screenshot: $out/$browser.png"

  # The process groups the browser runs in, to be checked once the agent has quit.
  local groups
  groups="$(pgrep -f -- "$session" | xargs -r ps -o pgid= -p | sort -u | tr -d ' ' | tr '\n' ' ')"
  [ -n "$groups" ] || fail "no browser process found"
  echo "browser process groups: $groups"

  # Quit: the last button of the agent's window (no notification area here), raised over the
  # browser, then Yes in the warning that the open session will be closed.
  local window
  window="$(xdotool search --onlyvisible --classname '^corvane-agent-window$' | head -1)"
  [ -n "$window" ] || fail "no agent window"
  xdotool windowraise "$window"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # The button takes a click once the raise is done and the pointer has entered it.
  local question=""
  for _ in $(seq 10); do
    sleep 0.5
    xdotool mousemove "$((X + WIDTH - 20))" "$((Y + HEIGHT / 2))"
    sleep 0.3
    xdotool click 1
    for _ in $(seq 10); do
      question="$(xdotool search --onlyvisible --pid "$agent" --name '^Corvane$' | grep -vx "$window" | head -1 || true)"
      [ -n "$question" ] && break 2; sleep 0.2
    done
  done
  [ -n "$question" ] || fail "Quit asked nothing"
  xdotool windowraise "$question" windowfocus --sync "$question" key --clearmodifiers alt+y
  for _ in $(seq 150); do kill -0 "$agent" 2>/dev/null || break; sleep 0.2; done
  kill -0 "$agent" 2>/dev/null && fail "the agent did not quit"
  wait "$agent" || fail "the agent ended with a failure"
  grep -q 'ReallyQuit' "$log" || fail "the agent did not quit through Quit"
  local left=""
  for _ in $(seq 50); do
    left="$(for g in $groups; do pgrep -g "$g" || true; done; pgrep -f -- "$session" || true)"
    [ -z "$left" ] && break; sleep 0.2
  done
  [ -z "$left" ] || fail "left running after Quit: $(ps -o pid,args -p $(echo $left | tr ' ' ','))"
  echo "after Quit: the agent ended, no process of the browser is left"
  grep -E 'Launching cmd|Browser process|OpenUrl:|ReallyQuit|Ending ' "$log" | sed 's/^/  log: /'
  kill "$server" "$web" 2>/dev/null || true
  wait "$server" "$web" 2>/dev/null || true
  echo "== $browser: passed"
}

for b in "${browsers[@]}"; do
  run_browser "$b"
done
echo "All browsers passed; screenshots in $out"
