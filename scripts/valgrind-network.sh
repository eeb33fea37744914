#!/usr/bin/env bash
# Runs the network and update tests in a small unsanitized, unoptimised build under valgrind.
# Qt is not built with the sanitizers: a reply, client or timer freed while one of Qt's own
# signals still runs is invisible to the sanitized test build and shows up only here.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=build/valgrind
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0" \
    -DLOCKMERE_TESTS=ON -DLOCKMERE_SANITIZE=OFF -DLOCKMERE_LINE_DEBUG_INFO=ON >/dev/null
cmake --build "$BUILD" --target test_integration test_sync

export QT_QPA_PLATFORM=offscreen
run() {
    valgrind -q --error-exitcode=99 --leak-check=no --track-origins=no "$BUILD/tests/$1" --gtest_filter="$2"
}
run test_integration 'HostileUpdateServer.*:UpdateFixture.*:UpdateDialogFixture.*'
run test_sync 'PinnedHttpClientTest.*:TandrelCloudClientTest.*:CloudResetRequest.*'
