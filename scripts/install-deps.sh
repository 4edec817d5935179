#!/usr/bin/env bash
# Installs the Debian 12 packages the agent, its tests and its demo need.
# Idempotent: only missing packages are fetched; nothing happens when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang
  libwxgtk3.2-dev libwxgtk-webview3.2-dev libwebkit2gtk-4.0-dev libgtk-3-dev libxcomposite-dev libssl-dev nlohmann-json3-dev libkrb5-dev comerr-dev
  libproxy-dev libbz2-dev zlib1g-dev gettext
  googletest libgtest-dev libgmock-dev
  xvfb xauth xdotool x11-utils imagemagick trayer
  tinyproxy krb5-kdc krb5-admin-server krb5-user
  bsdiff zip unzip openssl hyperfine procps locales stress-ng
  dpkg-dev fakeroot file lintian desktop-file-utils appstream xdg-utils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  # The Kerberos and proxy packages must not ask questions; tests start their own servers.
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The agent's four languages need their system locales to load.
wanted_locales=(en_GB fr_FR de_DE nl_NL)
need_gen=0
for l in "${wanted_locales[@]}"; do
  if ! locale -a 2>/dev/null | grep -qi "^${l}\.utf-\?8$"; then
    $SUDO sed -i "s/^# *\(${l}\.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -q "^${l}\.UTF-8 UTF-8" /etc/locale.gen || echo "${l}.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    need_gen=1
  fi
done
[ "$need_gen" -eq 0 ] || $SUDO locale-gen >/dev/null
