#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring (secrets only)
# under a temporary HOME, and sets LOCKMERE_KEYRING_AVAILABLE=1 once the Secret Service answers
# on that bus. Without the tools, or when the daemon does not come up, the command runs all the
# same and the keyring tests skip themselves with a message.
set -euo pipefail
for tool in dbus-run-session dbus-daemon dbus-send gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null; then
        echo "with-keyring: $tool not found; keyring tests will be skipped" >&2
        exec "$@"
    fi
done
KEYRING_HOME=$(mktemp -d)
trap 'rm -rf "$KEYRING_HOME"' EXIT
export KEYRING_HOME
dbus-run-session -- bash -c '
    export HOME="$KEYRING_HOME" XDG_DATA_HOME="$KEYRING_HOME/.local/share" XDG_RUNTIME_DIR="$KEYRING_HOME/run"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    # --unlock reads the password of the login keyring from standard input and creates that
    # keyring unlocked; the daemon prints the variables of its control socket.
    if env_lines=$(printf "lockmere-test\n" | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null); then
        set -a
        eval "$env_lines"
        set +a
    fi
    for _ in $(seq 50); do
        if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; then
            export LOCKMERE_KEYRING_AVAILABLE=1
            break
        fi
        sleep 0.1
    done
    [ "${LOCKMERE_KEYRING_AVAILABLE:-}" = 1 ] || echo "with-keyring: no Secret Service came up; keyring tests will be skipped" >&2
    "$@"
' bash "$@"
