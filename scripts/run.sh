#!/usr/bin/env bash
# Installs what is missing, builds the program alone (no tests, no benchmarks) and starts it.
# Arguments go to the program: scripts/run.sh picture.jpg
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
"$root/scripts/build.sh" Spotra
exec "$root/build/Spotra" "$@"
