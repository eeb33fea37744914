#pragma once

namespace lockmere::bench {

// Run by the benchmark program as a mode of its own (`--idle-cpu-probe [seconds]`, 10 by
// default): shows the unlock screen of a locked vault in an offscreen window, lets the event
// loop run untouched for the given time with the screen shown, the window minimised and the
// window hidden, and prints the process's CPU time in each state as a share of one core next
// to the limit. Returns the exit code: 0 when every state is within its limit, 1 otherwise.
int runIdleCpuProbe(int argc, char** argv);

// Share of one core the whole process uses while the event loop runs untouched for `ms`.
double idleCpuPercent(int ms);

}  // namespace lockmere::bench
