#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test headless (CTest gives each
# test its offscreen platform).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
cd build
ctest --output-on-failure -j"$(nproc)"
