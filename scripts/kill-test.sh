#!/usr/bin/env bash
# Kills a saving process a few hundred times (the test command does a few dozen) and checks
# after each kill that the vault and its backup still open. Usage: scripts/kill-test.sh [kills]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build/test}
nice cmake --build "$BUILD" -j "${JOBS:-3}" --target test_core
export QT_QPA_PLATFORM=offscreen
LOCKMERE_KILL_ROUNDS=${1:-300} exec "$BUILD/tests/test_core" --gtest_filter='SaveKill.*'
