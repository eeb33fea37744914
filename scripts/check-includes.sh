#!/usr/bin/env bash
# Fails on an include that goes against the module directions:
#   core -> platform;  platform -> nothing;  ui -> platform (and the few core headers below);
#   entries, sync, sharing, integration (features) -> core, platform, ui, never each other;
#   shell (the composition root) -> everything.
# Tests follow the module they test: tests/<module> may include what app/<module> may, plus
# tests/support; tests/support itself may include core, platform and ui.
# `--table` also prints, per folder, the modules it includes and how often.
# The build holds the same table (cmake/IncludeRoots.cmake): each module compiles against a view
# of only the folders it may include, so the compiler refuses a wrong include as well.
set -euo pipefail
cd "$(dirname "$0")/.."

grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"(app|tests)/' app tests \
    --include='*.h' --include='*.cpp' |
    awk -v table="${1:-}" '
    BEGIN {
        allow["core"] = " platform "
        allow["platform"] = " "
        allow["ui"] = " platform "
        allow["support"] = " core platform ui "
        allow["entries"] = allow["sync"] = allow["sharing"] = allow["integration"] = " core platform ui "
        # Core headers the toolkit uses for now: the detached-task runner, the error types
        # (framework error hook), the failure log and the clock (review prompt).
        uiCore = "^app/core/(async/Detached|errors/Exceptions|errors/FailureLog|time/Clock)\\.h$"
    }
    {
        split($0, parts, ":")
        file = parts[1]
        match($0, /"[^"]+"/)
        path = substr($0, RSTART + 1, RLENGTH - 2)
        split(file, f, "/")
        split(path, p, "/")
        if (f[3] == "") next  # files right under app/ (the module entry point)
        from = f[2]; to = p[2]
        if (from != to) count[f[1] "/" from " -> " to]++
        if (from == to || to == "support" || from == "shell") next
        if (!(from in allow)) { bad(file, path, from, to); next }
        if (index(allow[from], " " to " ")) next
        if (from == "ui" && to == "core" && path ~ uiCore) next
        bad(file, path, from, to)
    }
    function bad(file, path, from, to) {
        printf "wrong direction: %s includes %s (%s -> %s)\n", file, path, from, to > "/dev/stderr"
        failures++
    }
    END {
        if (table == "--table")
            for (k in count) printf "%s: %d\n", k, count[k] | "sort"
        close("sort")
        if (failures) {
            printf "%d include(s) against the module directions\n", failures > "/dev/stderr"
            exit 1
        }
    }'
