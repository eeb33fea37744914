#!/usr/bin/env bash
# Installs what is needed, builds the sanitized test build and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-format.sh
bash scripts/check-includes.sh

# CI builds from a fresh clone: a compiler cache only costs time there. Line tables are all the
# sanitizers' reports need (cmake/Lockmere.cmake).
if [ "${CI:-}" = true ]; then
    export CCACHE_DISABLE=1
fi

BUILD=build/test
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLOCKMERE_TESTS=ON -DLOCKMERE_BENCH=ON -DLOCKMERE_SANITIZE=ON -DLOCKMERE_LINE_DEBUG_INFO=ON >/dev/null
cmake --build "$BUILD"

# The protected-storage tests talk to a real secret service: give them a private session bus
# and a fresh, unlocked keyring under a temporary HOME.
export QT_QPA_PLATFORM=offscreen
exec bash scripts/with-keyring.sh ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)"
