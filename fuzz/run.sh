#!/bin/sh
# Runs one fuzz target for a while, from a build made with clang and -DSPOTRA_FUZZ=ON:
#   fuzz/run.sh <bmp_decode|mask_open|jpeg_decode|marker_text> <seconds> [more libFuzzer options]
# The corpus grows in <build>/fuzz/corpus/<target>; crashes land in <build>/fuzz/artifacts/<target>.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SPOTRA_FUZZ_BUILD:-$root/build-fuzz}
name=$1
seconds=$2
shift 2
case $name in
bmp_decode | mask_open) max_len=4096 ;;
jpeg_decode) max_len=16384 ;;
marker_text)
    max_len=4096
    set -- -dict="$root/fuzz/marker_text.dict" "$@"
    ;;
*)
    echo "unknown target: $name" >&2
    exit 2
    ;;
esac
corpus=$build/fuzz/corpus/$name
artifacts=$build/fuzz/artifacts/$name
mkdir -p "$corpus" "$artifacts"
exec "$build/fuzz/${name}_fuzzer" -max_len=$max_len -rss_limit_mb=4096 -timeout=10 \
    -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$@" "$corpus" "$build/fuzz/seeds/$name"
