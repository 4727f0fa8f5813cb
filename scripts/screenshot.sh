#!/usr/bin/env bash
# Starts Spotra on a virtual display with a study of real micrographs, places a few markers with
# the mouse and saves a screenshot to docs/screenshot.png. The micrograph is the
# immunohistochemistry sample that Debian's python3-skimage ships; the study holds it and three
# fields cut from it, two of them counted already.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --with-display-tools
scripts/build.sh Spotra

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
picture=${1:-}
if [ -z "$picture" ]; then
  (cd "$work" && apt-get download python3-skimage >/dev/null && dpkg-deb -x python3-skimage_*.deb pkg)
  convert "$work"/pkg/usr/lib/python3/dist-packages/skimage/data/ihc.png -quality 92 "$work/ihc.jpg"
  picture="$work/ihc.jpg"
fi

study="$work/study"
mkdir -p "$study/spotra-counts"
cp "$picture" "$study/field-1.jpg"
convert "$picture" -crop 320x320+0+0 +repage -quality 92 "$study/field-2.jpg"
convert "$picture" -crop 320x320+320+0 +repage -quality 92 "$study/field-3.jpg"
convert "$picture" -crop 320x320+0+320 +repage -quality 92 "$study/field-4.jpg"
printf 'R 40 50\r\nR 120 80\r\nG 200 210\r\nB 60 260\r\nK 280 30\r\n' >"$study/spotra-counts/field-2.jpg.txt"
printf 'R 30 30\r\nR 90 200\r\nR 150 160\r\nG 250 100\r\n' >"$study/spotra-counts/field-3.jpg.txt"

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 >/dev/null 2>&1 &
export DISPLAY=$display
sleep 1
# Settings of their own, so the window opens as a new user sees it.
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
build/Spotra "$study" &
for _ in $(seq 50); do xdotool search --name 'Spotra' >/dev/null 2>&1 && break; sleep 0.2; done
sleep 1.5
win=$(xdotool search --onlyvisible --name ' - Spotra$' | head -n1)
xdotool windowmove "$win" 10 10
xdotool windowsize "$win" 1240 760
sleep 0.5
# No window manager runs here: a click on the tool strip gives the window the keyboard.
xdotool mousemove 560 60 click 2
sleep 0.3
# Markers of each class, chosen by clicking the counters, placed by clicking the picture.
origin=$(xdotool getwindowgeometry "$win" | awk '/Position/ {print $2}')
ox=${origin%,*}; oy=${origin#*,}
click() { xdotool mousemove $((ox + $1)) $((oy + $2)) click 1; sleep 0.15; }
click 90 38                        # counter R
click 150 160; click 260 210; click 330 140
click 155 38                       # counter G
click 420 260; click 480 330
click 220 38                       # counter B
click 200 380; click 460 180
click 285 38                       # counter K
click 380 420
xdotool mousemove $((ox + 300)) $((oy + 300))
sleep 0.5
import -window "$win" docs/screenshot.png
echo "docs/screenshot.png written"
