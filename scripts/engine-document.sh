#!/usr/bin/env bash
# Prints the configuration document NAME of docs/engines.md: the fenced block that follows its
# "<!-- document: NAME -->" line. Without NAME, lists the names.
#   engine-document.sh [NAME]
set -euo pipefail
guide="$(cd "$(dirname "$0")/.." && pwd)/docs/engines.md"
if [ $# -eq 0 ]; then
  sed -n 's/^<!-- document: \(.*\) -->$/\1/p' "$guide"
  exit 0
fi
document="$(awk -v name="$1" '
  $0 == "<!-- document: " name " -->" { found = 1; next }
  found && /^```/ { if (inside) exit; inside = 1; next }
  inside { print }' "$guide")"
[ -n "$document" ] || { echo "docs/engines.md has no document named '$1'" >&2; exit 1; }
printf '%s\n' "$document"
