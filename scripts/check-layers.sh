#!/usr/bin/env bash
# Fails when a file under src/ includes a header of a layer above its own (or of a layer beside
# it), or when a layer below `app` reaches for the application object. Each layer may include
# only the layers listed for it here; a folder's sub-folders belong to its layer, except the
# platform libraries of their own (k5, binarypatch, and gtk, which only the windows use).
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root/src"

layer_of() {
  case "$1" in
    platform/binarypatch/*) echo binarypatch ;;
    platform/k5/*) echo k5 ;;
    platform/gtk/*) echo gtk ;;
    */*) echo "${1%%/*}" ;;
    *) echo root ;;
  esac
}

allowed_below() {
  case "$1" in
    base) echo "" ;;
    binarypatch | k5 | gtk) echo "base" ;;
    platform) echo "base binarypatch k5" ;;
    settings) echo "base platform" ;;
    config) echo "base platform binarypatch settings" ;;
    net) echo "base platform settings" ;;
    protocol) echo "base platform k5 settings config net" ;;
    engines) echo "base platform settings config net protocol" ;;
    task) echo "base platform settings config net protocol engines" ;;
    ui) echo "base platform gtk settings config net protocol engines task" ;;
    app) echo "base platform gtk k5 binarypatch settings config net protocol engines task ui" ;;
    nativehost) echo "base platform settings config net protocol engines" ;;
    *) echo "" ;;
  esac
}

status=0
while IFS= read -r file; do
  from="$(layer_of "$file")"
  [ "$from" = root ] && continue
  allowed=" $(allowed_below "$from") $from "
  while IFS= read -r line; do
    target="$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/' <<<"$line")"
    case "$target" in */*) ;; *) continue ;; esac
    [ -e "$target" ] || continue
    to="$(layer_of "$target")"
    if [[ "$allowed" != *" $to "* ]]; then
      echo "src/$file includes $target: layer '$from' may not include layer '$to'"
      status=1
    fi
  done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' "$file" || true)
done < <(find . -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) | sed 's|^\./||' | sort)

# The application object belongs to `app`: a lower layer is given what it needs of it.
app_calls='\bwxTheApp\b|\bwxGetApp[[:space:]]*\(|wxAppConsole[[:space:]]*::[[:space:]]*GetInstance\b|\bwxApp[[:space:]]*::[[:space:]]*GetInstance\b'
while IFS= read -r hit; do
  file="${hit%%:*}"
  case "$(layer_of "$file")" in app | root) continue ;; esac
  echo "src/$hit: only 'app' may reach the application object"
  status=1
done < <(grep -rnE "$app_calls" --include='*.cpp' --include='*.h' --include='*.c' . | sed 's|^\./||' | sort)

[ "$status" -eq 0 ] && echo "layers: no include points up, no lower layer reaches the application object"
exit "$status"
