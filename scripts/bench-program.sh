#!/usr/bin/env bash
# Benchmarks of the whole program as a user starts it (Release build):
#   memory   resident memory and PSS of `lockmere` with 10,000 and with 100 entries unlocked
#   frame    cold start to the mapped window and to the first painted frame under Xvfb, in
#            turn with KeePassXC as the peer when `keepassxc` is installed (the project does not
#            install it: `apt-get install keepassxc` on the measuring machine, for the pair)
#   unlock   unlock of a 10,000-entry vault against the bare Argon2id call
# Usage: bash scripts/bench-program.sh [memory] [frame] [unlock]   (all three without arguments)
# The programs run pinned to PROGRAM_CORES (default 4,5); the probe and Xvfb to PROBE_CORES
# (default 6,7). RUNS (default 7) starts of each program for the frame.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=build/bench
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLOCKMERE_BENCH=ON >/dev/null
cmake --build "$BUILD" --target lockmere lockmere_bench
BENCH="$PWD/$BUILD/bench/lockmere_bench"
PROGRAM="$PWD/$BUILD/lockmere"
PROGRAM_CORES=${PROGRAM_CORES:-4,5}
PROBE_CORES=${PROBE_CORES:-6,7}
RUNS=${RUNS:-7}
rows=("$@")
((${#rows[@]})) || rows=(memory frame unlock)
status=0

for row in "${rows[@]}"; do
    case "$row" in
        memory)
            # A session bus with a keyring, as on a desktop: the program reads its lockout state there.
            for entries in 10000 100; do
                taskset -c "$PROGRAM_CORES" bash scripts/with-keyring.sh "$BENCH" --program-memory "$PROGRAM" \
                    "$entries" 5 || status=1
            done
            ;;
        frame)
            peer=$(command -v keepassxc || true)
            [ -n "$peer" ] || echo "bench-program: keepassxc not installed; timing Lockmere alone" >&2
            display=90
            while [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
            screen_dir=$(mktemp -d)
            taskset -c "$PROBE_CORES" Xvfb ":$display" -screen 0 1280x1024x24 -fbdir "$screen_dir" -nolisten tcp \
                2>/dev/null &
            xvfb=$!
            for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
            DISPLAY=":$display" taskset -c "$PROBE_CORES" bash scripts/with-keyring.sh "$BENCH" --first-frame-probe \
                "$screen_dir/Xvfb_screen0" "$RUNS" "$PROGRAM_CORES" "$PROGRAM" $peer || status=1
            kill "$xvfb"
            wait "$xvfb" 2>/dev/null || true
            rm -rf "$screen_dir"
            ;;
        unlock)
            taskset -c "$PROGRAM_CORES" "$BENCH" --benchmark_filter='BM_UnlockTenThousandEntryVaultAgainstBareArgon2id' \
                --benchmark_repetitions=5 --benchmark_report_aggregates_only=true || status=1
            ;;
        *)
            echo "bench-program: unknown row $row (memory, frame, unlock)" >&2
            exit 2
            ;;
    esac
done
exit $status
