#!/usr/bin/env bash
# Fuzzes the sales-file reader and the import of one sales file, with
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, in a clang build
# of its own (build/fuzz); the ordinary build is not touched.
#
#   tools/fuzz.sh [SECONDS]   fuzz each target for SECONDS (default 300)
#   tools/fuzz.sh --ci        about a minute in all (30 s per target), for CI
#
# Fails on a crash, a hang, a leak or a sanitizer report, and keeps the
# input that caused it. Everything a run writes (new inputs, the scratch
# installation, crash inputs) stays in a temporary folder, removed unless
# something was found. JOBS sets the compile jobs (default 2); RP_FUZZ_BUILD
# another build folder.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD="${RP_FUZZ_BUILD:-$ROOT/build/fuzz}"
TARGETS=(salesfilereader_fuzz importfile_fuzz)

case "${1:-}" in
    --ci) seconds=30 ;;
    "") seconds=300 ;;
    *[!0-9]*) echo "uso: tools/fuzz.sh [--ci|SEGUNDOS]" >&2; exit 2 ;;
    *) seconds=$1 ;;
esac

echo "== Compilando os alvos de fuzzing em $BUILD"
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRP_FUZZ=ON >/dev/null
cmake --build "$BUILD" -j "${JOBS:-2}" --target "${TARGETS[@]}"

work=$(mktemp -d "${TMPDIR:-/tmp}/rp-fuzz.XXXXXX")
failed=()
for target in "${TARGETS[@]}"; do
    dir="$work/$target"
    mkdir -p "$dir/corpus" "$dir/tmp"
    echo "== $target: ${seconds}s"
    # New inputs go to the first corpus folder only, the committed seeds are
    # only read; the scratch installation follows TMPDIR. Long inputs from
    # the start: a line past 4012 bytes is where a UTF-8 line is cut.
    if (cd "$dir" && TMPDIR="$dir/tmp" UBSAN_OPTIONS="print_stacktrace=1" \
        "$BUILD/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=8192 -len_control=0 -print_final_stats=1 -artifact_prefix="$dir/" \
        "$dir/corpus" "$ROOT/tests/fuzz/corpus" >"$dir/log" 2>&1); then
        grep -E '^(#[0-9]+[[:space:]]+DONE|stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb))' \
            "$dir/log" || true
    else
        tail -n 60 "$dir/log" >&2
        failed+=("$target")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "== Falha em: ${failed[*]}; entradas e registros em $work" >&2
    for target in "${failed[@]}"; do
        for input in "$work/$target"/crash-* "$work/$target"/timeout-* "$work/$target"/leak-* "$work/$target"/oom-*; do
            [ -f "$input" ] || continue
            echo "-- $input" >&2
            od -A d -c "$input" | head -40 >&2
        done
    done
    exit 1
fi
rm -rf "$work"
echo "== Nenhuma falha"
