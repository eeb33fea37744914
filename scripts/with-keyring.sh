#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring (secrets only)
# under a temporary HOME. Without dbus-run-session or the daemon it runs the command as it is;
# the keyring tests then skip themselves.
set -euo pipefail
if ! command -v dbus-run-session >/dev/null || ! command -v gnome-keyring-daemon >/dev/null; then
    exec "$@"
fi
KEYRING_HOME=$(mktemp -d)
trap 'rm -rf "$KEYRING_HOME"' EXIT
export KEYRING_HOME
dbus-run-session -- bash -c '
    export HOME="$KEYRING_HOME" XDG_DATA_HOME="$KEYRING_HOME/.local/share" XDG_RUNTIME_DIR="$KEYRING_HOME/run"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    eval "$(printf "lockmere-test\n" | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
    export LOCKMERE_KEYRING_AVAILABLE=1
    "$@"
' bash "$@"
