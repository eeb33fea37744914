#!/usr/bin/env bash
# Installs what is needed, builds the sanitized test build and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-format.sh
bash scripts/check-includes.sh
bash scripts/check-tasks.sh

# CI builds from a fresh clone: a compiler cache only costs time there.
if [ "${CI:-}" = true ]; then
    export CCACHE_DISABLE=1
fi

# The build's profile (what each step costs): bash scripts/ci-time.sh
source scripts/test-options.sh
BUILD=build/test
cmake -S . -B "$BUILD" "${TEST_CMAKE_OPTIONS[@]}" >/dev/null
cmake --build "$BUILD"

# The protected-storage tests talk to a real secret service: give them a private session bus
# and a fresh, unlocked keyring under a temporary HOME.
export QT_QPA_PLATFORM=offscreen
status=0
bash scripts/with-keyring.sh ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" || status=$?

# CTest runs each test suite in one process and counts a suite as skipped only when all its tests
# skipped: name every skipped test.
mapfile -t skipped < <(sed -n 's/^\[  SKIPPED \] \([A-Za-z_][^ ]*\).*/\1/p' \
    "$BUILD/Testing/Temporary/LastTest.log" 2>/dev/null | sort -u)
if ((${#skipped[@]})); then
    echo "Skipped tests (${#skipped[@]}):"
    printf '  %s\n' "${skipped[@]}"
fi
exit "$status"
