#!/usr/bin/env bash
# Builds the optimised benchmarks and runs them (arguments go to Google Benchmark).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD=build/bench
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLOCKMERE_BENCH=ON >/dev/null
cmake --build "$BUILD" --target lockmere_bench
exec "$BUILD/bench/lockmere_bench" "$@"
