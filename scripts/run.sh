#!/usr/bin/env bash
# Installs what is missing, builds Spotra and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
exec build/Spotra
