#!/usr/bin/env bash
# Installs the Debian packages Spotra needs to build, test and run, when any is missing.
#   --with-display-tools   also what scripts/screenshot.sh drives the real window with
#   --with-sanitizers      also clang with its sanitizer and libFuzzer runtimes (scripts/check-hardened.sh)
set -euo pipefail
packages=(cmake g++ make qt6-base-dev libgl-dev libjpeg62-turbo-dev libbenchmark-dev fonts-liberation2
          desktop-file-utils appstream dpkg-dev file ccache)
case "${1:-}" in
--with-display-tools) packages+=(xvfb xauth x11-apps imagemagick xdotool) ;;
--with-sanitizers) packages+=(clang libclang-rt-14-dev llvm-14) ;;
esac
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
