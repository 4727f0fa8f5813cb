#!/usr/bin/env bash
# Installs the Debian packages Spotra needs to build, test and run, when any is missing.
#   --with-display-tools   also what scripts/screenshot.sh and bench/open_from_outside.py drive the real window with
#   --with-fixture-writers also what tests/data/make_codec_fixtures.py writes its files with
#   --with-sanitizers      also clang with its sanitizer and libFuzzer runtimes (scripts/check-hardened.sh)
#   --with-bench-references also scikit-image, the detector benchmark's reference
set -euo pipefail
packages=(cmake g++ make qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n libgl-dev
          libjpeg62-turbo-dev libtiff-dev libpng-dev libdeflate-dev pkgconf libbenchmark-dev fonts-liberation2 desktop-file-utils appstream dpkg-dev file ccache python3-pil python3)
case "${1:-}" in
--with-display-tools) packages+=(xvfb xauth x11-apps imagemagick xdotool python3-xlib python3-numpy python3-pil) ;;
--with-fixture-writers) packages+=(python3-pil libtiff-tools imagemagick) ;;
--with-sanitizers) packages+=(clang libclang-rt-14-dev llvm-14) ;;
--with-bench-references) packages+=(python3-skimage) ;;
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
