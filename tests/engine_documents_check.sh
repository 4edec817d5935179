#!/usr/bin/env bash
# Every configuration document of docs/engines.md is one the agent calls clean.
#   engine_documents_check.sh SOURCE_DIR AGENT
set -euo pipefail
src="$1"; agent="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
names="$("$src/scripts/engine-document.sh")"
[ -n "$names" ] || { echo "docs/engines.md names no document"; exit 1; }
status=0
for name in $names; do
  "$src/scripts/engine-document.sh" "$name" >"$tmp/$name.json"
  if ! report="$(HOME="$tmp" "$agent" --check-config "$tmp/$name.json" 2>&1)" || ! grep -qx 'result: clean' <<<"$report"; then
    echo "document '$name' of docs/engines.md is not clean:"
    echo "$report"
    status=1
  fi
done
exit $status
