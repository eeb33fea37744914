#!/usr/bin/env bash
# Fails on a dropped coroutine task: one that is neither awaited nor handed on (runDetached,
# whenDone, a member, a caller) loses its failure and may outlive what it uses. The compiler
# already refuses a call whose task is thrown away (cmake/TaskNodiscard.h); this flags the
# spelled-out ways of doing the same:
#   Q_UNUSED(task) / (void)task / std::ignore = task / [[maybe_unused]] on a task variable
#   (declared as a QCoro::Task, or as `auto` from a call of a function that returns one), and
#   (void)call() / static_cast<void>(call()) / std::ignore = call() of such a function.
# The one place that lets a task run on by itself on purpose is whenDone (app/platform/async).
set -euo pipefail
cd "$(dirname "$0")/.."

files=$(find app tests tools bench -name '*.h' -o -name '*.cpp' | grep -v '^app/platform/async/WhenDone\.h$' | sort)

# shellcheck disable=SC2086
perl -e '
    my %taskFunctions;
    my @files = @ARGV;
    # Functions declared to return a task, by name (members and free functions alike).
    for my $file (@files) {
        open(my $in, "<", $file) or die "$file: $!";
        local $/;
        my $text = <$in>;
        while ($text =~ /QCoro::Task<(?:[^<>]|<(?:[^<>]|<[^<>]*>)*>)*>\s+(?:[A-Za-z_]\w*::)*([A-Za-z_]\w*)\s*\(/g) {
            $taskFunctions{$1} = 1;
        }
    }
    my $calls = join("|", map { quotemeta } sort keys %taskFunctions);
    my $failures = 0;
    for my $file (@files) {
        open(my $in, "<", $file) or die "$file: $!";
        my @lines = <$in>;
        my %taskVariables;
        for my $i (0 .. $#lines) {
            my $line = $lines[$i];
            next if $line =~ m{^\s*//};
            if ($line =~ /QCoro::Task<.*>\s+([A-Za-z_]\w*)\s*[=;{]/) {
                $taskVariables{$1} = 1;
            }
            if ($calls ne "" && $line =~ /\bauto\s*&{0,2}\s+([A-Za-z_]\w*)\s*=\s*(?!co_await)(?:[\w:.>\-\[\]()*]*?(?:\.|->|::))?($calls)\s*\(/) {
                $taskVariables{$1} = 1;
            }
            my @silenced;
            push @silenced, $1 while $line =~ /\bQ_UNUSED\s*\(\s*([A-Za-z_]\w*)\s*\)/g;
            push @silenced, $1 while $line =~ /\(void\)\s*([A-Za-z_]\w*)\s*;/g;
            push @silenced, $1 while $line =~ /\bstd::ignore\s*=\s*([A-Za-z_]\w*)\s*;/g;
            push @silenced, $1 if $line =~ /\[\[maybe_unused\]\].*?\b([A-Za-z_]\w*)\s*=/;
            for my $name (@silenced) {
                next unless $taskVariables{$name};
                printf STDERR "dropped task: %s:%d: %s is silenced instead of awaited or detached\n",
                    $file, $i + 1, $name;
                $failures++;
            }
            if ($calls ne "" && $line =~ /(?:\(void\)|static_cast<void>\(|\bstd::ignore\s*=)\s*(?:[\w:.>\-\[\]()*]*?(?:\.|->|::))?($calls)\s*\(/) {
                printf STDERR "dropped task: %s:%d: the task of %s() is cast away\n", $file, $i + 1, $1;
                $failures++;
            }
        }
    }
    if ($failures) {
        printf STDERR "%d dropped task(s): await them, or start them with runDetached (app/core/async/Detached.h)\n",
            $failures;
        exit 1;
    }
' $files
