#!/usr/bin/env bash
# The agent with Debian's Firefox ESR and Chromium as standalone engines, configured with the
# documents of docs/engines.md, under a private X server and D-Bus session bus, with the
# development server and a local web server for the pages.
# - For each browser: connecting starts it on the start page its settings give (so they were
#   written where it reads them), a second start of the agent hands it one URL and then another
#   (which reach the running browser, not a new one), and Quit in the agent's window closes it
#   with nothing left running.
# - "links": both browsers with the agent's extension and native messaging host; a link clicked
#   in Firefox ESR to the portal opens in Chromium, and one clicked in Chromium to the intranet
#   opens in Firefox ESR, each tab giving the page up.
# Screenshots and logs go to build/browsers-e2e/. Installs firefox-esr and chromium (large
# downloads), so it is not part of scripts/test.sh.
#   browsers-e2e.sh [firefox-esr|chromium|links ...]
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
  cmake --build "$build" -j "$(nproc)" --target corvane-agent corvane-devserver corvane-native-host
  rm -rf "$out"
  mkdir -p "$out"
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" dbus-run-session -- "$0" --inside "$@"
fi
shift

runs=("$@")
[ ${#runs[@]} -gt 0 ] || runs=(firefox-esr chromium links)
firefox-esr --version
chromium --version 2>/dev/null

fail() { echo "FAILED ($run): $*"; [ -f "${log:-}" ] && tail -40 "$log"; exit 1; }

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

# The document NAME of the guide as this run uses it: each example site https://X.example.com
# becomes http://127.0.0.1:PORT/X on the local web server, the extension comes from the build,
# and as root Chromium needs --no-sandbox (never used for real users).
local_document() {
  "$here/scripts/engine-document.sh" "$1" | python3 -c '
import json, re, sys
port, uid, extension = sys.argv[1:4]
text = re.sub(r"https://([a-z]+)\.example\.com", r"http://127.0.0.1:" + port + r"/\1", sys.stdin.read())
document = json.loads(text.replace("/usr/share/corvane-agent/extension", extension))
for engine in document["configs"].values():
    if engine["command"][0] == "chromium" and uid == "0":
        engine["command"].append("--no-sandbox")
print(json.dumps(document, indent=2))' "$2" "$(id -u)" "$build/share/extension"
}

# One page of the local web server: SITE/NAME.html titled TITLE, with a link filling the top of
# the page (easy to click) when LINK is given, and a frame showing FRAME below it when given.
write_page() {
  local site="$1" name="$2" title="$3" link="${4:-}" frame="${5:-}"
  mkdir -p "$dir/web/$site"
  {
    printf '<!doctype html><title>%s</title>\n' "$title"
    [ -z "$link" ] || printf '<a href="%s" style="display:block;height:400px;font-size:40px;background:#dde">%s</a>\n' \
      "$link" "Go to $link"
    [ -z "$frame" ] || printf '<iframe src="%s" style="width:600px;height:120px"></iframe>\n' "$frame"
    printf '<h1>%s</h1><p>Opened by the Corvane agent.</p>\n' "$title"
  } >"$dir/web/$site/$name.html"
}

# A private home, the local web server, the document RUN of the guide on the development
# server, and the agent connected to it. Sets dir, webport, log, agent, server, web.
start_run() {
  run="$1"
  dir="$out/$run"
  mkdir -p "$dir/home" "$dir/content"
  export HOME="$dir/home" XDG_DATA_HOME="$dir/home/.local/share" XDG_CONFIG_HOME="$dir/home/.config"
  unset XDG_CURRENT_DESKTOP DESKTOP_SESSION BROWSER
  log="$XDG_DATA_HOME/Corvane/data/agent.log"
  write_page intranet index "Intranet home"
  write_page portal index "Portal home"
  python3 -m http.server --bind 127.0.0.1 --directory "$dir/web" 0 >"$dir/web.out" 2>&1 &
  web=$!
  webport=""
  for _ in $(seq 300); do
    webport="$(sed -n 's/^Serving HTTP on .* port \([0-9]*\).*/\1/p' "$dir/web.out" 2>/dev/null)"
    [ -n "$webport" ] && break; sleep 0.1
  done
  [ -n "$webport" ] || fail "the web server did not start"
  local_document "$run" "$webport" >"$dir/content/config.json"
  echo '{"demo": {"password": "demo"}}' >"$dir/content/users.json"

  "$build/corvane-devserver" --content "$dir/content" --port 0 >"$dir/devserver.out" 2>"$dir/devserver.log" &
  server=$!
  for _ in $(seq 100); do grep -q "^port " "$dir/devserver.out" 2>/dev/null && break; sleep 0.1; done
  local port fingerprint
  port="$(sed -n 's/^port //p' "$dir/devserver.out")"
  fingerprint="$(sed -n 's/^fingerprint //p' "$dir/devserver.out")"
  [ -n "$port" ] || fail "the development server did not start"
  mkdir -p "$XDG_CONFIG_HOME/Halvorn"
  printf '[Agent]\nShowNotifications=0\n[Agent/ServerFingerprint]\n127.0.0.1:%s=%s\n' "$port" "$fingerprint" \
    >"$XDG_CONFIG_HOME/Halvorn/Corvane.conf"
  echo "== $run: pages on 127.0.0.1:$webport, server on 127.0.0.1:$port"
}

launch_agent() {
  "$build/corvane-agent" --debug -s "127.0.0.1:$(sed -n 's/^port //p' "$dir/devserver.out")" -l demo -w demo \
    >"$dir/agent.out" 2>&1 &
  agent=$!
}

session_of() { echo "$XDG_DATA_HOME/Corvane/exec/$1"; }

# The process groups of the programs running in the session directories given.
groups_of() {
  for session in "$@"; do pgrep -f -- "$session" || true; done | xargs -r ps -o pgid= -p | sort -u | tr -d ' ' | tr '\n' ' '
}

# Clicks the middle of the top of the window whose title starts with $1 (where the pages' link
# is), after raising it over the others: there is no window manager to do that.
click_link_in() {
  local window
  window="$(xdotool search --onlyvisible --name "^$1" | head -1)"
  [ -n "$window" ] || fail "no window '$1' to click in"
  xdotool windowraise "$window"
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove "$((X + WIDTH / 2))" "$((Y + 250))"
  sleep 0.3
  xdotool click 1
}

# Quit in the agent's window, raised over the browsers, then Yes in the warning that the open
# sessions will be closed; nothing of the process groups GROUPS, nor anything naming the
# session directories SESSIONS, may be left.
quit_and_check() {
  local groups="$1"; shift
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
    left="$(for g in $groups; do pgrep -g "$g" || true; done; for s in "$@"; do pgrep -f -- "$s" || true; done)"
    [ -z "$left" ] && break; sleep 0.2
  done
  [ -z "$left" ] || fail "left running after Quit: $(ps -o pid,args -p "$(echo $left | tr ' ' ',')")"
  echo "after Quit: the agent ended, no process of the browsers is left"
}

end_run() {
  grep -E 'Launching cmd|Browser process|OpenUrl:|BrowserHook|ReallyQuit|Ending ' "$log" | sed 's/^/  log: /'
  kill "$server" "$web" 2>/dev/null || true
  wait "$server" "$web" 2>/dev/null || true
  echo "== $run: passed"
}

run_browser() {
  start_run "$1"
  local engine site start
  engine="$(python3 -c 'import json,sys; print(next(iter(json.load(open(sys.argv[1]))["configs"])))' "$dir/content/config.json")"
  case "$run" in
    firefox-esr) site=intranet; start="Intranet home" ;;
    chromium) site=portal; start="Portal home" ;;
  esac
  write_page "$site" one "Page one"
  write_page "$site" two "Page two"
  local session
  session="$(session_of "$engine")"
  launch_agent

  local title
  title="$(wait_for_window "$start" 90)" || fail "no browser window with the start page"
  echo "start page after connecting: '$title'"
  case "$run" in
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

  for page in one two; do
    "$build/corvane-agent" "http://127.0.0.1:$webport/$site/$page.html" || fail "the second start of the agent failed"
    title="$(wait_for_window "Page $page" 60)" || fail "page $page did not reach the browser"
    echo "after 'corvane-agent http://127.0.0.1:$webport/$site/$page.html': '$title'"
  done
  local launches
  launches="$(grep -c 'Launching cmd ' "$log" || true)"
  echo "launches of the browser's command: $launches (the first start and one second start per further URL)"
  [ "$launches" -eq 3 ] || fail "expected 3 launches, saw $launches"
  grep -q 'did not take' "$log" && fail "a hand-over was reported as failed"
  # The title comes with the page's first bytes; the picture waits for the page to be drawn.
  sleep 2
  import -window root "$out/$run.png"
  echo "screenshot: $out/$run.png"

  local groups
  groups="$(groups_of "$session")"
  [ -n "$groups" ] || fail "no browser process found"
  echo "browser process groups: $groups"
  quit_and_check "$groups" "$session"
  end_run
}

# The native messaging host where each browser looks for it, as the package installs it.
install_native_host() {
  local portal_session="$1"
  mkdir -p "$HOME/.mozilla/native-messaging-hosts" "$portal_session/chromium/NativeMessagingHosts"
  sed -e "s|@CORVANE_NATIVE_HOST_PATH@|$build/corvane-native-host|" \
      -e 's|@CORVANE_EXTENSION_GECKO_ID@|engine-links@corvane.halvorn.invalid|' \
      "$here/resources/native-messaging/firefox.json.in" >"$HOME/.mozilla/native-messaging-hosts/corvane.native_host.json"
  sed -e "s|@CORVANE_NATIVE_HOST_PATH@|$build/corvane-native-host|" \
      -e 's|@CORVANE_EXTENSION_CHROMIUM_ID@|baiejnddanfonjkfglkjggilljkdbggf|' \
      "$here/resources/native-messaging/chromium.json.in" \
      >"$portal_session/chromium/NativeMessagingHosts/corvane.native_host.json"
}

run_links() {
  start_run links
  # Each page shows a frame of the other engine's zone, which loads in place, never asked about.
  write_page intranet index "Intranet home" "http://127.0.0.1:$webport/portal/page.html" \
    "http://127.0.0.1:$webport/portal/frame.html"
  write_page portal page "Portal page" "http://127.0.0.1:$webport/intranet/news.html" \
    "http://127.0.0.1:$webport/intranet/frame.html"
  write_page intranet news "Intranet news"
  write_page intranet frame "Intranet frame"
  write_page portal frame "Portal frame"
  local intranet portal
  intranet="$(session_of intranet)"
  portal="$(session_of portal)"
  install_native_host "$portal"
  launch_agent

  local title
  title="$(wait_for_window "Intranet home" 90)" || fail "Firefox ESR did not start on the intranet"
  echo "the first engine after connecting: '$title'"
  # The extension starts with the browser; the first click waits until it runs.
  for _ in $(seq 100); do pgrep -f "corvane-native-host" >/dev/null && break; sleep 0.2; done
  pgrep -f "corvane-native-host" >/dev/null || fail "Firefox ESR did not start the native messaging host"

  click_link_in "Intranet home"
  title="$(wait_for_window "Portal page" 60)" || fail "the link clicked in Firefox ESR did not open in Chromium"
  echo "clicked in Firefox ESR: '$title'"
  local asked_once
  asked_once="$(grep -c "BrowserHook mode='engine-navigation' session='intranet' url='http://127.0.0.1:$webport/portal/page.html'" "$log" || true)"
  [ "$asked_once" -ge 1 ] || fail "Firefox ESR's extension did not ask the agent"
  wait_for_window "Intranet home" 30 >/dev/null || fail "the Firefox ESR tab did not go back to the intranet page"
  xdotool search --onlyvisible --name "^Portal page.*Firefox" >/dev/null && fail "the portal page stayed in Firefox ESR"
  echo "Firefox ESR went back: '$(wait_for_window "Intranet home" 1)'"
  sleep 2
  import -window root "$out/links-firefox-to-chromium.png"

  for _ in $(seq 50); do [ "$(pgrep -fc "corvane-native-host")" -ge 2 ] && break; sleep 0.2; done
  click_link_in "Portal page"
  title="$(wait_for_window "Intranet news" 60)" || fail "the link clicked in Chromium did not open in Firefox ESR"
  echo "clicked in Chromium: '$title'"
  grep -q "BrowserHook mode='engine-navigation' session='portal' url='http://127.0.0.1:$webport/intranet/news.html'" "$log" ||
    fail "Chromium's extension did not ask the agent"
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "^Intranet news.*Chromium" >/dev/null || break; sleep 0.2
  done
  xdotool search --onlyvisible --name "^Intranet news.*Chromium" >/dev/null && fail "the intranet page stayed in Chromium"
  echo "Chromium gave the page up: its windows are '$(xdotool search --onlyvisible --name 'Chromium$' getwindowname %@ 2>/dev/null | tr '\n' ' ')'"
  local asked
  asked="$(grep -c "BrowserHook mode='engine-navigation'" "$log" || true)"
  grep -q "stays in intranet" "$log" || fail "the URL the agent handed to Firefox ESR was not kept there"
  # Counted once everything has settled: Firefox may report the click twice, seconds apart on a
  # busy machine; the extension asks once, and Chromium starts once.
  asked_once="$(grep -c "BrowserHook mode='engine-navigation' session='intranet' url='http://127.0.0.1:$webport/portal/page.html'" "$log" || true)"
  echo "requests for the link clicked in Firefox ESR: $asked_once"
  [ "$asked_once" -eq 1 ] || fail "one click in Firefox ESR reached the agent $asked_once times"
  local chromium_starts
  chromium_starts="$(grep -c 'Launching cmd .*chromium' "$log" || true)"
  echo "starts of Chromium: $chromium_starts"
  [ "$chromium_starts" -eq 1 ] || fail "Chromium was started $chromium_starts times for one click"
  grep -q "url='http://127.0.0.1:$webport/[a-z]*/frame.html'" "$log" && fail "a frame inside a page was sent to the agent"
  echo "frames of the other engine's zone inside the pages: none sent to the agent"
  echo "navigations the extensions asked about: $asked; those the agent handed over stayed where it sent them"
  sleep 2
  import -window root "$out/links-chromium-to-firefox.png"

  local groups
  groups="$(groups_of "$intranet" "$portal")"
  quit_and_check "$groups" "$intranet" "$portal"
  end_run
}

for r in "${runs[@]}"; do
  case "$r" in
    links) run_links ;;
    *) run_browser "$r" ;;
  esac
done
echo "All runs passed; screenshots in $out"
