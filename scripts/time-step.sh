#!/usr/bin/env bash
# Compiler and linker launcher for scripts/ci-time.sh: runs one build step and appends its CPU
# time (user + system, s), peak memory (KiB) and output to $LOCKMERE_STEP_LOG. CPU time holds
# on a busy machine, where Ninja's wall times do not.
out=unknown
prev=
for arg in "$@"; do
    [ "$prev" = -o ] && out=$arg
    prev=$arg
done
exec /usr/bin/time -a -o "${LOCKMERE_STEP_LOG:-/dev/null}" -f "%U %S %M $out" "$@"
