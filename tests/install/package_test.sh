#!/usr/bin/env bash
# The Debian package as a user gets it: built from the build tree, lintian clean of errors,
# installed with apt-get, its desktop entries and metainfo valid, its manual page naming every
# option of --help, the installed agent connecting to the development server in French (its
# catalogues found), and nothing of it left after a purge. Then `cmake --install` into another
# prefix: that agent finds its catalogues too.
#
#   package_test.sh SOURCE_DIR BUILD_DIR
#
# Installs into the system, so it needs root or sudo; without either it is skipped (77).
set -euo pipefail
src="$1"
build="$2"

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  SUDO=(sudo -n)
else
  echo "SKIP: installing a package needs root or sudo"
  exit 77
fi
for tool in lintian desktop-file-validate appstreamcli dpkg-shlibdeps cpack xdg-mime; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

work="$(mktemp -d)"
server=""
agent=""
cleanup() {
  [ -z "$agent" ] || kill -TERM "$agent" 2>/dev/null || true
  [ -z "$server" ] || kill -TERM "$server" 2>/dev/null || true
  wait 2>/dev/null || true
  if dpkg-query -W -f='${Status}' corvane-agent 2>/dev/null | grep -q 'install ok installed'; then
    "${SUDO[@]}" apt-get purge -y -qq corvane-agent >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
apt_get() {
  DEBIAN_FRONTEND=noninteractive "${SUDO[@]}" apt-get -o DPkg::Lock::Timeout=3600 -y -qq "$@"
}

# A home of the test's own, in French.
home_env() {
  local root="$1"
  mkdir -p "$root/home" "$root/tmp" "$root/data" "$root/config/Halvorn" "$root/etc-xdg" "$root/run"
  chmod 700 "$root/run"
  echo env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u http_proxy -u https_proxy -u all_proxy \
    HOME="$root/home" TMPDIR="$root/tmp" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" \
    XDG_CONFIG_DIRS="$root/etc-xdg" XDG_RUNTIME_DIR="$root/run" LANG=fr_FR.UTF-8
}

# Waits while `pid` runs until `log` holds `text`; true when it does.
wait_for_log() {
  local pid="$1" log="$2" text="$3"
  while kill -0 "$pid" 2>/dev/null; do
    grep -qF -- "$text" "$log" 2>/dev/null && return 0
    sleep 0.2
  done
  grep -qF -- "$text" "$log" 2>/dev/null
}

stop_agent() {
  kill -TERM "$agent" 2>/dev/null || true
  wait "$agent" 2>/dev/null || true
  agent=""
}

echo "== package"
deb="$("$src/scripts/package.sh" --build-dir "$build" --output "$work/package" | tail -n 1)"
[ -f "$deb" ] || { echo "FAIL: no package made"; exit 1; }
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] && [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
  fail "package version $(dpkg-deb -f "$deb" Version), project version $version"
case "$(basename "$deb")" in
  corvane-agent_*_"$(dpkg --print-architecture)".deb) ;;
  *) fail "package name $(basename "$deb")" ;;
esac
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for library in libwxgtk3.2-1 libssl3 libproxy1v5 libgssapi-krb5-2 xdg-utils; do
  grep -q "$library" <<<"$depends" || fail "the package does not depend on $library"
done

echo "== install"
if dpkg-query -W -f='${Status}' corvane-agent 2>/dev/null | grep -q 'install ok installed'; then
  echo "note: a corvane-agent package was installed already; it is replaced and purged"
fi
apt_get install "$deb" >/dev/null
mapfile -t installed < <(dpkg -L corvane-agent)
installed_files=()
for path in "${installed[@]}"; do
  [ -f "$path" ] && installed_files+=("$path")
done
for wanted in /usr/bin/corvane-agent \
  /usr/share/locale/fr/LC_MESSAGES/corvane.mo /usr/share/locale/de/LC_MESSAGES/corvane.mo \
  /usr/share/locale/nl/LC_MESSAGES/corvane.mo \
  /usr/share/applications/corvane-agent.desktop /usr/share/applications/corvane-agent-url.desktop \
  /etc/xdg/autostart/corvane-agent.desktop /usr/share/metainfo/com.halvorn.corvane.metainfo.xml \
  /usr/share/man/man1/corvane-agent.1.gz /usr/share/icons/hicolor/scalable/apps/corvane-agent.svg \
  /usr/share/doc/corvane-agent/copyright /usr/bin/corvane-native-host /usr/share/man/man1/corvane-native-host.1.gz \
  /usr/lib/mozilla/native-messaging-hosts/corvane.native_host.json \
  /etc/chromium/native-messaging-hosts/corvane.native_host.json \
  /usr/share/corvane-agent/extension/manifest.json /usr/share/corvane-agent/extension/background.js; do
  printf '%s\n' "${installed_files[@]}" | grep -qx "$wanted" || fail "$wanted is not installed"
done
for size in 16 24 32 48 64 128 256; do
  icon="/usr/share/icons/hicolor/${size}x${size}/apps/corvane-agent.png"
  [ "$(identify -format '%wx%h' "$icon" 2>/dev/null)" = "${size}x${size}" ] || fail "$icon is not ${size}x${size}"
done
for tool in corvane-devserver corvane-engine-host; do
  [ ! -e "/usr/bin/$tool" ] || fail "$tool is installed without being asked for"
done

echo "== desktop entries and metainfo"
for entry in /usr/share/applications/corvane-agent.desktop /usr/share/applications/corvane-agent-url.desktop \
  /etc/xdg/autostart/corvane-agent.desktop; do
  desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
done
check_line() {
  grep -qxF -- "$2" "$1" || fail "$1 lacks the line $2"
}
check_line /usr/share/applications/corvane-agent.desktop 'Categories=Network;WebBrowser;'
check_line /usr/share/applications/corvane-agent.desktop 'GenericName[fr]=Agent de moteurs de navigation'
check_line /usr/share/applications/corvane-agent-url.desktop 'NoDisplay=true'
check_line /usr/share/applications/corvane-agent-url.desktop 'MimeType=x-scheme-handler/http;x-scheme-handler/https;'
check_line /usr/share/applications/corvane-agent-url.desktop 'Exec=corvane-agent --browser-hook=default %u'
check_line /etc/xdg/autostart/corvane-agent.desktop 'Exec=corvane-agent'
appstreamcli validate --no-net /usr/share/metainfo/com.halvorn.corvane.metainfo.xml || fail "appstreamcli validate"
grep -q "release version=\"$version\"" /usr/share/metainfo/com.halvorn.corvane.metainfo.xml ||
  fail "the metainfo does not name release $version"

echo "== the browser extension and its native messaging host"
for manifest in /usr/lib/mozilla/native-messaging-hosts/corvane.native_host.json \
  /etc/chromium/native-messaging-hosts/corvane.native_host.json; do
  grep -qF '"path": "/usr/bin/corvane-native-host"' "$manifest" || fail "$manifest does not name the installed host"
done
# Browsers take no part of an extension's version above 65535: 1.1.201201 is given as 1.1.2012.1.
IFS=. read -r version_major version_minor version_build <<<"$version"
extension_version="$version_major.$version_minor.$((version_build / 100)).$((version_build % 100))"
grep -qF '"version": "'"$extension_version"'"' /usr/share/corvane-agent/extension/manifest.json ||
  fail "the extension's manifest does not carry version $extension_version"
# The browser closing the host's input ends it, answering nothing.
[ -z "$(/usr/bin/corvane-native-host </dev/null)" ] || fail "corvane-native-host answered an empty input"

echo "== --help and the manual page"
help="$(/usr/bin/corvane-agent --help 2>&1)" || fail "corvane-agent --help ended with $?"
grep -q -- "--server" <<<"$help" || fail "--help shows no options: $help"
manual="$(MANWIDTH=200 man -l /usr/share/man/man1/corvane-agent.1.gz 2>/dev/null)"
man --warnings -l /usr/share/man/man1/corvane-agent.1.gz 2>&1 >/dev/null | grep . && fail "the manual page has warnings"
for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
  grep -qF -- "$option" <<<"$manual" || fail "the manual page does not describe $option"
done
for file in agent.log corvane-log.txt Halvorn/Corvane.conf /etc/xdg/Halvorn/Corvane.conf XDG_RUNTIME_DIR; do
  grep -qF -- "$file" <<<"$manual" || fail "the manual page does not name $file"
done
grep -q "corvane-agent $version" <<<"$manual" || fail "the manual page does not carry version $version"

echo "== a connection run of the installed agent, in French"
content="$work/content"
cp -r "$build/demo" "$content"
password="Pw-install-$$"
printf '{"demo": {"password": "%s"}}' "$password" >"$content/users.json"
"$build/corvane-devserver" --content "$content" --port 0 >"$work/devserver.out" 2>"$work/devserver.log" &
server=$!
while kill -0 "$server" 2>/dev/null && ! grep -q '^port ' "$work/devserver.out"; do sleep 0.1; done
port="$(sed -n 's/^port //p' "$work/devserver.out")"
fingerprint="$(sed -n 's/^fingerprint //p' "$work/devserver.out")"
[ -n "$port" ] || { cat "$work/devserver.log"; echo "FAIL: the development server did not start"; exit 1; }
run_env=($(home_env "$work/run1"))
printf '[Agent/ServerFingerprint]\n127.0.0.1:%s=%s\n' "$port" "$fingerprint" >"$work/run1/config/Halvorn/Corvane.conf"
log="$work/run1/data/Corvane/data/agent.log"
"${run_env[@]}" /usr/bin/corvane-agent -O -s "127.0.0.1:$port" -l demo -w "$password" >"$work/run1/agent.out" 2>&1 &
agent=$!
if wait_for_log "$agent" "$log" "CKwTask: event 510/0"; then
  grep -qF "configuration installed" "$log" || fail "the run installed no configuration"
  grep -qF "Language (78) loaded" "$log" || fail "the French catalogue was not loaded"
  grep -qF "Résolution du nom du serveur" "$log" || fail "no French step text in the log: $(grep '^.*: [0-9]*/[0-9]*: ' "$log")"
  grep -qF "$password" "$log" && fail "the password is in the log"
else
  fail "the installed agent did not finish its run"
fi
kill -0 "$agent" 2>/dev/null || fail "the agent ended after its run: $(cat "$work/run1/agent.out")"
stop_agent
[ -n "$(cat "$log" 2>/dev/null)" ] || cat "$work/run1/agent.out"

echo "== purge"
apt_get purge corvane-agent >/dev/null
for path in "${installed_files[@]}"; do
  [ ! -e "$path" ] || fail "$path is left after the purge"
done
dpkg-query -W corvane-agent >/dev/null 2>&1 && dpkg-query -W -f='${Status}\n' corvane-agent | grep -qv 'not-installed' &&
  fail "dpkg still knows the package: $(dpkg-query -W -f='${Status}' corvane-agent)"

echo "== cmake --install into another prefix"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
[ -f "$prefix/etc/xdg/autostart/corvane-agent.desktop" ] || fail "no autostart entry below the prefix"
[ -f "$prefix/share/locale/fr/LC_MESSAGES/corvane.mo" ] || fail "no French catalogue below the prefix"
run_env=($(home_env "$work/run2"))
log="$work/run2/data/Corvane/data/agent.log"
"${run_env[@]}" "$prefix/bin/corvane-agent" >"$work/run2/agent.out" 2>&1 &
agent=$!
wait_for_log "$agent" "$log" "Language (" || true
grep -qF "Language (78) loaded" "$log" || fail "the agent below $prefix found no catalogue: $(grep -i 'language\|\.mo' "$log")"
stop_agent

[ "$failures" -eq 0 ] || { echo "$failures failure(s)"; exit 1; }
echo "package: built, installed, run in French, purged"
