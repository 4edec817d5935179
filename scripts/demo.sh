#!/usr/bin/env bash
# Installs what is missing, builds the agent and the development server, starts the server on
# the bundled demo content and the agent connected to it as the demo user. On a desktop
# (DISPLAY set) it runs in your session until you choose Quit or press Ctrl+C; on a headless
# machine it starts its own X server, saves screenshots of what a user would see into
# build/demo/, and stops.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build/release"
demo="$here/build/demo"

"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

rm -rf "$demo"
mkdir -p "$demo/home"

# With Firefox ESR or Chromium installed, the demo configuration gains it as an engine of its
# own, for the demo home page's link to it.
content="$demo/content"
cp -r "$build/demo" "$content"
real_browser=""
if command -v firefox-esr >/dev/null; then
  real_browser="Firefox ESR"
  engine='"firefox": {"name": "Firefox ESR", "urls": ["file:///*/demo-browser/sites/browser/*"], "zone-allow": ["file:///*/demo-browser/sites/browser/*"],
    "command": ["firefox-esr", "--profile", "$(session_dir)/profile"],
    "settings": {"profile/user.js": "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\nuser_pref(\"browser.aboutwelcome.enabled\", false);\nuser_pref(\"browser.shell.checkDefaultBrowser\", false);\nuser_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"}},'
elif command -v chromium >/dev/null; then
  real_browser="Chromium"
  # Chromium refuses to run as root without its sandbox turned off.
  no_sandbox=""; [ "$(id -u)" -ne 0 ] || no_sandbox=', "--no-sandbox"'
  engine='"chromium": {"name": "Chromium", "urls": ["file:///*/demo-browser/sites/browser/*"], "zone-allow": ["file:///*/demo-browser/sites/browser/*"],
    "command": ["chromium", "--user-data-dir=$(session_dir)/chromium", "--no-first-run", "--no-default-browser-check"'"$no_sandbox"']},'
fi
if [ -n "$real_browser" ]; then
  printf '    %s\n' "$engine" >"$demo/real-browser.json"
  sed -i '/^  "configs": {$/r '"$demo/real-browser.json" "$content/config.json"
  echo "The demo configuration has $real_browser as an engine for the home page's last link."
else
  echo "Neither firefox-esr nor chromium is installed: the demo runs without a real browser engine" \
    "(sudo apt-get install firefox-esr adds one)."
fi
export CORVANE_DEMO_REAL_BROWSER="$real_browser"
export HOME="$demo/home" XDG_DATA_HOME="$demo/home/.local/share" XDG_CONFIG_HOME="$demo/home/.config"

# Each package reply waits a moment, so that the progress window can be watched.
"$build/corvane-devserver" --content "$content" --port 0 --fault 'GET PACKAGE *=stall:700' \
  >"$demo/devserver.out" 2>"$demo/devserver.log" &
server=$!
trap 'kill -TERM $server 2>/dev/null || true; wait $server 2>/dev/null || true' EXIT
for _ in $(seq 100); do grep -q '^port ' "$demo/devserver.out" && break; sleep 0.1; done
port="$(sed -n 's/^port //p' "$demo/devserver.out")"
fingerprint="$(sed -n 's/^fingerprint //p' "$demo/devserver.out")"
[ -n "$port" ] || { echo "The development server did not start:"; cat "$demo/devserver.log"; exit 1; }

# The demo user has accepted this server's certificate before, so no review dialog is shown.
mkdir -p "$XDG_CONFIG_HOME/Halvorn"
printf '[Agent/ServerFingerprint]\n127.0.0.1:%s=%s\n' "$port" "$fingerprint" >"$XDG_CONFIG_HOME/Halvorn/Corvane.conf"

agent=("$build/corvane-agent" --debug -s "127.0.0.1:$port" -l demo -w demo "$@")
echo "Demo server on 127.0.0.1:$port (log: $demo/devserver.log)"

if [ -n "${DISPLAY:-}" ] && [ -z "${CORVANE_DEMO_HEADLESS:-}" ]; then
  echo "Starting the agent; its log is $XDG_DATA_HOME/Corvane/data/agent.log"
  [ -z "$real_browser" ] || echo "Once it runs, click the home page's last link, or open its page in $real_browser from another terminal:" \
    "HOME=$HOME XDG_DATA_HOME=$XDG_DATA_HOME XDG_CONFIG_HOME=$XDG_CONFIG_HOME $build/corvane-agent" \
    "file://$XDG_DATA_HOME/Corvane/packages/demo-browser/sites/browser/index.html"
  "${agent[@]}" || true
  exit 0
fi

"$here/scripts/demo-headless.sh" "$demo" "${agent[@]}"
