#!/bin/sh
# Builds the libFuzzer targets with clang (in build-fuzz) and runs each of
# them, side by side, for a bounded time on a fresh copy of its seed corpus.
# Fails when any target finds a crash, a leak, a hang or a sanitizer report;
# the input that did it is kept in build-fuzz/fuzz-artifacts/.
#
#   MOSAICSHRINK_FUZZ_SECONDS  seconds per target (default 30)
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-fuzz"
seconds="${MOSAICSHRINK_FUZZ_SECONDS:-30}"
targets="greymap_fuzz options_fuzz conversion_fuzz"

cmake -S "$top" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DBUILD_TESTING=OFF -DMOSAICSHRINK_FUZZ=ON
cmake --build "$build" -j"$(nproc)" --target fuzz_targets

# The longest input each target is given.
max_len() {
    case "$1" in
        greymap_fuzz) echo 4096 ;;
        options_fuzz) echo 512 ;;
        conversion_fuzz) echo 4096 ;;
    esac
}

run_target() {
    name=$1
    corpus="$build/fuzz-corpus/$name"
    artifacts="$build/fuzz-artifacts/$name"
    rm -rf "$corpus" "$artifacts"
    mkdir -p "$corpus" "$artifacts"
    cp "$top/tests/fuzz/corpus/$name/"* "$corpus/"
    set -- -max_total_time="$seconds" -max_len="$(max_len "$name")" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts/"
    if [ -f "$top/tests/fuzz/$name.dict" ]; then
        set -- "$@" -dict="$top/tests/fuzz/$name.dict"
    fi
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$build/tests/fuzz/$name" "$@" "$corpus" >"$build/fuzz-logs/$name.log" 2>&1
}

mkdir -p "$build/fuzz-logs"
pids=""
for name in $targets; do
    run_target "$name" &
    pids="$pids $!"
done

status=0
set -- $pids
for name in $targets; do
    pid=$1
    shift
    log="$build/fuzz-logs/$name.log"
    passed=yes
    wait "$pid" || passed=no
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    if [ "$passed" = yes ]; then
        echo "fuzz $name: passed, ${runs:-?} runs in ${seconds}s"
    else
        status=1
        echo "fuzz $name: FAILED after ${runs:-?} runs; log $log, inputs in $build/fuzz-artifacts/$name/" >&2
        tail -n 60 "$log" >&2
    fi
done
exit "$status"
