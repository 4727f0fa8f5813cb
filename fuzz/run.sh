#!/bin/sh
# Runs one fuzz target for a while, from a build made with clang and -DSPOTRA_FUZZ=ON:
#   fuzz/run.sh <bmp_decode|mask_open|jpeg_decode|tiff_decode|png_decode|marker_text|tiled_tiff> <seconds> [more libFuzzer options]
# The corpus grows in <build>/fuzz/corpus/<target>; crashes land in <build>/fuzz/artifacts/<target>.
# The inputs kept in fuzz/regressions/<target>/ run too. SPOTRA_FUZZ_CORPUS, SPOTRA_FUZZ_ARTIFACTS
# and SPOTRA_FUZZ_TIMEOUT (seconds an input may take, 10 unless set) override the defaults.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SPOTRA_FUZZ_BUILD:-$root/build-fuzz}
name=$1
seconds=$2
shift 2
case $name in
bmp_decode | mask_open) max_len=4096 ;;
jpeg_decode | tiff_decode | png_decode | tiled_tiff) max_len=16384 ;;
marker_text)
    max_len=4096
    set -- -dict="$root/fuzz/marker_text.dict" "$@"
    ;;
*)
    echo "unknown target: $name" >&2
    exit 2
    ;;
esac
corpus=${SPOTRA_FUZZ_CORPUS:-$build/fuzz/corpus/$name}
artifacts=${SPOTRA_FUZZ_ARTIFACTS:-$build/fuzz/artifacts/$name}
mkdir -p "$corpus" "$artifacts"
if [ -d "$root/fuzz/regressions/$name" ]; then
    set -- "$@" "$root/fuzz/regressions/$name"
fi
# New inputs go into the first folder only, so the seeds and regressions stay as they are.
exec "$build/fuzz/${name}_fuzzer" -max_len=$max_len -rss_limit_mb=4096 -timeout="${SPOTRA_FUZZ_TIMEOUT:-10}" \
    -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" "$build/fuzz/seeds/$name" "$@"
