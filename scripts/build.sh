#!/usr/bin/env bash
# Configures and builds Spotra into ./build (the build type is CMakeLists.txt's): every target, or
# only the targets named (scripts/build.sh Spotra).
set -euo pipefail
cd "$(dirname "$0")/.."
# ccache, where the machine has it, keeps rebuilds after a branch switch short.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# Paths are hashed relative to the checkout, so another clone of the same sources hits too.
export CCACHE_BASEDIR=$PWD
# Debug information names the build folder; leaving it out of the hash lets a clone elsewhere hit.
export CCACHE_NOHASHDIR=true
# The tests share precompiled headers, which ccache keeps only when told that their time stamps and
# definitions need not match.
export CCACHE_SLOPPINESS=pch_defines,time_macros
cmake -S . -B build "${launcher[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build build -j"$(nproc)" "${targets[@]}"
