#!/usr/bin/env bash
# Installs the Debian packages Spotra needs to build, test and run, when any is missing.
set -euo pipefail
packages=(cmake g++ make qt6-base-dev libgl-dev libjpeg62-turbo-dev libbenchmark-dev fonts-liberation2
          desktop-file-utils appstream dpkg-dev file)
if [ "${1:-}" = "--with-display-tools" ]; then
  packages+=(xvfb xauth x11-apps imagemagick xdotool)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
