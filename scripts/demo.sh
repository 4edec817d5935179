#!/usr/bin/env bash
# Installs what is missing, builds the agent and starts it. On a desktop (DISPLAY set) it runs
# in your session until you choose Quit or press Ctrl+C; on a headless machine it starts its
# own X server, saves screenshots of what a user would see into build/demo/, and stops.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build/release"
demo="$here/build/demo"

"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

rm -rf "$demo"
mkdir -p "$demo/home"
export HOME="$demo/home" XDG_DATA_HOME="$demo/home/.local/share" XDG_CONFIG_HOME="$demo/home/.config"
agent=("$build/corvane-agent" --debug "$@")

if [ -n "${DISPLAY:-}" ] && [ -z "${CORVANE_DEMO_HEADLESS:-}" ]; then
  echo "Starting the agent; its log is $XDG_DATA_HOME/Corvane/data/agent.log"
  exec "${agent[@]}"
fi

exec "$here/scripts/demo-headless.sh" "$demo" "${agent[@]}"
