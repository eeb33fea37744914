#!/usr/bin/env bash
# The test build's profile: builds the test command's build cold in build/profile with each step's
# CPU time and peak memory recorded (scripts/time-step.sh), then prints the wall time, the summed
# CPU time, the 20 costliest steps and the cost per target. CPU times hold on a busy machine.
#   bash scripts/ci-time.sh                  # cold profile build on every core
#   taskset -c 0,1 bash scripts/ci-time.sh   # as on a two-core machine
#   bash scripts/ci-time.sh --report [DIR] [ROWS]   # the report of an earlier profile build
set -euo pipefail
cd "$(dirname "$0")/.."

report() {
    local log="$1/step-times.log" rows="${2:-20}"
    [ -f "$log" ] || { echo "no step times in $1: run scripts/ci-time.sh first" >&2; exit 1; }
    # Lines: user s, system s, peak KiB, output. Targets from the CMakeFiles/<target>.dir part.
    awk -v rows="$rows" '
    function target(out,   p, n) {
        if (match(out, /CMakeFiles\/[^\/]+\.dir\//)) return substr(out, RSTART + 11, RLENGTH - 16)
        n = split(out, p, "/")
        return p[n]
    }
    NF >= 4 && $1 ~ /^[0-9.]+$/ {
        n++; cpu[n] = $1 + $2; mem[n] = $3 / 1024; out[n] = $4; total += cpu[n]
        t = target($4); per[t] += cpu[n]; count[t]++
        kind = ($4 ~ /\.gch$/) ? "precompiled headers" : ($4 ~ /\.o$/) ? "compiles" : "links"
        bykind[kind] += cpu[n]
    }
    function top(vals, names, m, limit,   r, i, best, tmp) {
        for (r = 1; r <= limit && r <= m; r++) {
            best = r
            for (i = r + 1; i <= m; i++) if (vals[names[i]] > vals[names[best]]) best = i
            tmp = names[r]; names[r] = names[best]; names[best] = tmp
        }
    }
    END {
        printf "%d steps, %.1f min of CPU:", n, total / 60
        for (k in bykind) printf " %s %.1f,", k, bykind[k] / 60
        printf "\n\nthe %d costliest steps (CPU s, peak MiB):\n", rows
        for (i = 1; i <= n; i++) { idx[i] = i; c[i] = cpu[i] }
        top(c, idx, n, rows)
        for (r = 1; r <= rows && r <= n; r++) printf "%7.1f %6d  %s\n", cpu[idx[r]], mem[idx[r]], out[idx[r]]
        m = 0
        for (t in per) tn[++m] = t
        top(per, tn, m, rows)
        printf "\nCPU per target (s, steps):\n"
        for (r = 1; r <= rows && r <= m; r++) printf "%7.1f %4d  %s\n", per[tn[r]], count[tn[r]], tn[r]
    }' "$log"
}

if [ "${1:-}" = --report ]; then
    report "${2:-build/profile}" "${3:-20}"
    exit 0
fi

bash scripts/install-deps.sh
source scripts/test-options.sh
BUILD=build/profile
rm -rf "$BUILD"
cmake -S . -B "$BUILD" "${TEST_CMAKE_OPTIONS[@]}" -DLOCKMERE_STEP_TIMES=ON >/dev/null
start=$(date +%s)
cmake --build "$BUILD" "$@"
echo "build: $(( ($(date +%s) - start) / 60 )) min $(( ($(date +%s) - start) % 60 )) s on $(nproc) cores"
report "$BUILD" 20
