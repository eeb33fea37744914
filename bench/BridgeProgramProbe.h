#pragma once

namespace lockmere::bench {

// Run by the benchmark program (`--bridge-program-probe [cores]`, cores as `4,5`; both processes
// may run on each of them): starts the real `lockmere` program offscreen under a HOME of its own
// with a 10,000-entry vault, and the separate client `lockmere_bridge_client` on the bridge's
// socket, which unlocks the vault through the bridge and then asks for entries by domain, one
// request at a time and pipelined. Prints each figure with the program's CPU share beside its
// limit; returns 1 when one is missed. With `hold` after the cores it only starts the program,
// prints its process id and the client's first arguments and waits for a line on standard input
// (for profiling by hand).
int runBridgeProgramProbe(int argc, char** argv);

}  // namespace lockmere::bench
