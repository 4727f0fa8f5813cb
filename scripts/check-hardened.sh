#!/usr/bin/env bash
# Builds the whole test suite once more with AddressSanitizer and UndefinedBehaviorSanitizer
# (leak checking on, the first report fatal) and runs it, then runs every libFuzzer target for a
# bounded time from its seeds and the regression inputs in fuzz/regressions/<target>/.
#   scripts/check-hardened.sh [fuzz seconds per target, default 60]
# A finding fails the run and is printed as a hex dump; keep it in fuzz/regressions/<target>/
# once the fault is mended.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
fuzz_seconds=${1:-${SPOTRA_FUZZ_SECONDS:-60}}
scripts/deps.sh --with-sanitizers

build=$root/build-hardened
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR=$root
# Debug information names the build folder; leaving it out of the hash lets a clone elsewhere hit.
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS=pch_defines,time_macros
cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
  -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DSPOTRA_FUZZ=ON >/dev/null
# The tests and the fuzz targets; the program and the benchmarks are not needed here.
mapfile -t targets < <(cmake --build "$build" --target help | sed -n 's/^\.\.\. \([a-z0-9_]*_\(test\|fuzzer\)\)$/\1/p')
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The ordinary run soaks the window with 100 000 events; here a quarter of that, with a seed of
# its own, is enough to walk every path under the sanitizers in a few minutes.
export SPOTRA_SOAK_EVENTS=${SPOTRA_SOAK_EVENTS:-25000}
echo "== Test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)")

echo "== Fuzzing, ${fuzz_seconds} s a target"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=()
for target in bmp_decode mask_open jpeg_decode tiff_decode png_decode marker_text tiled_tiff; do
  mkdir -p "$work/corpus/$target" "$work/artifacts/$target"
  echo "-- $target"
  set +e
  SPOTRA_FUZZ_BUILD=$build SPOTRA_FUZZ_CORPUS=$work/corpus/$target SPOTRA_FUZZ_ARTIFACTS=$work/artifacts/$target \
    SPOTRA_FUZZ_TIMEOUT=30 fuzz/run.sh "$target" "$fuzz_seconds" ${SPOTRA_FUZZ_OPTIONS:-} >"$work/$target.log" 2>&1
  status=$?
  set -e
  grep -E '^(INFO: Seed|#[0-9]+ *DONE|stat::number_of_executed_units|stat::peak_rss_mb|Done [0-9]+ runs)' "$work/$target.log" || true
  # The largest memory one input took, where the target weighs it.
  grep '^peak memory of an input' "$work/$target.log" | tail -n 1 || true
  if [ $status -ne 0 ]; then
    failed+=("$target")
    tail -n 60 "$work/$target.log"
    for finding in "$work/artifacts/$target"/*; do
      [ -f "$finding" ] || continue
      echo "Finding of $target ($(stat -c %s "$finding") bytes), keep it in fuzz/regressions/$target/ once mended:"
      od -A x -t x1z -v "$finding"
      echo "The same as base64 (base64 -d restores the file):"
      base64 -w 100 "$finding"
    done
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]}" >&2
  exit 1
fi
echo "Fuzzing found nothing."
