#!/usr/bin/env bash
# Configures and builds Spotra into ./build (the build type is CMakeLists.txt's).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)"
