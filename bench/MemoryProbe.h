#pragma once

namespace lockmere::bench {

// Run by the benchmark program in a child process of its own (`--memory-probe <entries>
// <entries with codes> <otp tab shown 0|1>`): writes a generated vault, unlocks it through the
// vault service with the default key derivation, builds the vault list and the OTP tab as the
// home screen does, lets the event loop settle and prints "rss_kib=<resident KiB>". Returns the
// exit code.
int runMemoryProbe(int argc, char** argv);

}  // namespace lockmere::bench
