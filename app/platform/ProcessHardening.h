#pragma once

namespace lockmere {

// Keeps the unlocked process's memory (keys, decrypted entries) out of core files and away from
// other processes of the same user: core limit 0 and not dumpable. Called first thing at start;
// returns false when the system refused a step (the program runs on).
bool disableCoreDumps();

}  // namespace lockmere
