#!/usr/bin/env bash
# Configures and builds Spotra into ./build (the build type is CMakeLists.txt's): every target, or
# only the targets named (scripts/build.sh Spotra).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j"$(nproc)" "${targets[@]}"
