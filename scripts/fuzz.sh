#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UBSan, and runs each for a
# given time. Usage: scripts/fuzz.sh [seconds per target, default 60] [target ...]
# Needs the Debian packages clang and libclang-rt-14-dev. New inputs collect in
# build/fuzz/corpus/<target>/ (seeded from fuzz/corpus/); crashes land in build/fuzz/crashes/.
# Copy a crash's reproducer into fuzz/corpus/<target>/ once it is fixed: the test build replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_PER_TARGET=${1:-60}
shift || true
JOBS=${JOBS:-3}
BUILD=build/fuzz

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
    echo "fuzz.sh: needs clang and libclang-rt-14-dev (apt-get install clang libclang-rt-14-dev)" >&2
    exit 2
fi

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLOCKMERE_FUZZ=ON -DLOCKMERE_SANITIZE=ON >/dev/null
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
    for source in fuzz/targets/*.cpp; do TARGETS+=("$(basename "$source" .cpp)"); done
fi
nice cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]/#/fuzz_}"

export QT_QPA_PLATFORM=offscreen
# Qt keeps some allocations until exit; leaks are not what this run looks for.
export ASAN_OPTIONS=detect_leaks=0:allocator_may_return_null=1
mkdir -p "$BUILD/crashes"
TOTAL_RUNS=0
FAILED=()
for target in "${TARGETS[@]}"; do
    work="$BUILD/corpus/$target"
    mkdir -p "$work"
    log="$BUILD/$target.log"
    status=0
    "$BUILD/fuzz/fuzz_$target" -max_total_time="$SECONDS_PER_TARGET" -rss_limit_mb=4096 -timeout=30 \
        -max_len=262144 -print_final_stats=1 -artifact_prefix="$BUILD/crashes/$target-" \
        "$work" "fuzz/corpus/$target" >"$log" 2>&1 || status=$?
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)
    runs=${runs:-0}
    TOTAL_RUNS=$((TOTAL_RUNS + runs))
    if [ "$status" -ne 0 ]; then
        FAILED+=("$target")
        echo "$target: FAILED after $runs runs (see $log)"
    else
        echo "$target: $runs runs in ${SECONDS_PER_TARGET}s, corpus $(ls "$work" | wc -l) inputs"
    fi
done
echo "total: ${#TARGETS[@]} targets, $TOTAL_RUNS runs, ${SECONDS_PER_TARGET}s each"
[ ${#FAILED[@]} -eq 0 ]
