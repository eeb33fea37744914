#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, test and run. Idempotent.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config git clang-format
    qt6-base-dev qt6-base-dev-tools qt6-websockets-dev qt6-translations-l10n libgl-dev
    qcoro-qt6-dev qtkeychain-qt6-dev
    libssl-dev libargon2-dev libsodium-dev nlohmann-json3-dev zlib1g-dev
    libqrencode-dev libzxing-dev libpsl-dev qt6-multimedia-dev
    libgtest-dev libgmock-dev libbenchmark-dev python3-websockets chromium time valgrind
    fonts-roboto fonts-material-design-icons-iconfont
    dbus dbus-x11 gnome-keyring libsecret-1-0
    g++-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64 wine wine64 xvfb xauth
)

# One query for all packages: the test command runs this on every start.
declare -A installed=()
while read -r name status; do
    if [ "$status" = "install ok installed" ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
if ((${#missing[@]})); then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
