#!/usr/bin/env bash
# Cross-builds the Windows shell programs with mingw-w64 and runs their tests under wine on a
# headless X server. Exit code 77 (skipped) when those tools are not installed.
# Usage: runner/windows/test.sh [build folder]
set -euo pipefail
SOURCE="$(cd "$(dirname "$0")" && pwd)"
BUILD="${1:-$SOURCE/../../build/windows}"
for tool in x86_64-w64-mingw32-g++ x86_64-w64-mingw32-windres wine xvfb-run; do
    if ! command -v "$tool" >/dev/null; then
        echo "windows shells: $tool not found; skipped" >&2
        exit 77
    fi
done

cmake -S "$SOURCE" -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$SOURCE/mingw-toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
nice cmake --build "$BUILD" -j 3

# A fresh prefix of our own in a temporary folder; its first start takes a while.
PREFIX=$(mktemp -d)
cleanup() {
    WINEPREFIX="$PREFIX" wineserver -k 2>/dev/null || true
    rm -rf "$PREFIX"
}
trap cleanup EXIT
export WINEPREFIX="$PREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
timeout 900 xvfb-run -a -s "-screen 0 1920x1600x24" wine "$BUILD/shell_tests.exe"

# The native-messaging registration, read back from the prefix's registry by wine's own reg.
for key in 'Google\Chrome' 'Microsoft\Edge' 'BraveSoftware\Brave-Browser'; do
    value=$(wine reg query "HKCU\\Software\\${key}\\NativeMessagingHosts\\net.tandrel.lockmere" /ve | tr -d '\r')
    if ! grep -q 'REG_SZ.*\\Lockmere\\net\.tandrel\.lockmere\.json$' <<<"$value"; then
        echo "FAIL registry key of $key: $value" >&2
        exit 1
    fi
    echo "ok   registry key of $key read back by reg"
done
