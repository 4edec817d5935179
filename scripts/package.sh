#!/usr/bin/env bash
# Builds the agent's Debian package, build/package/corvane-agent_<version>_<arch>.deb, and checks
# it with lintian (no errors allowed).
#
#   scripts/package.sh                    release build in build/release, package in build/package
#   scripts/package.sh --build-dir DIR    package the build tree DIR as it is (the tests do)
#   scripts/package.sh --output DIR       put the package into DIR
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build/release"
output="$here/build/package"
own_build=1
while [ $# -gt 0 ]; do
  case "$1" in
    --build-dir) build="$(cd "$2" && pwd)"; own_build=0; shift 2 ;;
    --output) output="$2"; shift 2 ;;
    *) echo "usage: $0 [--build-dir DIR] [--output DIR]" >&2; exit 2 ;;
  esac
done

if [ "$own_build" -eq 1 ]; then
  "$here/scripts/install-deps.sh"
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)"
fi

mkdir -p "$output"
output="$(cd "$output" && pwd)"
staging="$(mktemp -d)"
trap 'rm -rf "$staging"' EXIT
# CPack installs the tree into its staging directory, computes the dependencies with
# dpkg-shlibdeps and writes the package.
(cd "$build" && cpack --config CPackConfig.cmake -B "$staging" >"$staging/cpack.log") ||
  { cat "$staging/cpack.log" >&2; exit 1; }
deb="$(find "$staging" -maxdepth 1 -name 'corvane-agent_*.deb' | head -n 1)"
[ -n "$deb" ] || { echo "cpack made no package" >&2; cat "$staging/cpack.log" >&2; exit 1; }
mv -f "$deb" "$output/"
deb="$output/$(basename "$deb")"

lintian --fail-on error --suppress-tags-from-file /dev/null "$deb"
echo "$deb"
