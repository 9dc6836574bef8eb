#!/usr/bin/env bash
# Runs fuzz targets on copies of their seed corpora.
#   run.sh FUZZ_BUILD_DIR SECONDS [TARGET...]   (default: every target)
# Fails when a target finds a crash, a sanitizer report or a broken property; the input that
# did it is kept under FUZZ_BUILD_DIR/findings/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$1"
seconds="$2"
shift 2
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(channel_list sound_id_list mix_list preferences_file)

# ASan hands freed memory back to the kernel now and then from inside free(); on a loaded
# machine that madvise() has stalled a unit past -timeout, reported as a finding although the
# input runs in milliseconds. The memory is reused anyway.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}allocator_release_to_os_interval_ms=-1"

findings="$build/findings"
mkdir -p "$findings"
status=0
for target in "${targets[@]}"; do
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    log="$build/$target.log"
    # -rss_limit_mb: a reader that blows up on some input fails here instead of swapping.
    if "$build/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=65536 -print_final_stats=1 -dict="$here/json.dict" \
        -artifact_prefix="$findings/$target-" "$work" "$here/corpus/$target" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        echo "fuzz $target: ${seconds} s, ${runs:-?} inputs, nothing found"
    else
        echo "fuzz $target: FOUND something; input kept in $findings, log $log:"
        tail -n 60 "$log"
        status=1
    fi
    rm -rf "$work"
    trap - EXIT
done
exit $status
