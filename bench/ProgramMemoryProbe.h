#pragma once

namespace lockmere::bench {

// `--program-memory <lockmere program> <entries> [settle seconds]`: starts the real program
// offscreen in a home of its own with a generated vault of `entries` logins, unlocks it through
// the browser bridge as an extension would (the program then builds its home screen as after
// any unlock), leaves it alone for the settle period and prints its resident memory and PSS
// (from /proc/<pid>/smaps_rollup) beside the limit. Returns 1 when the limit is missed or the
// program could not be unlocked.
int runProgramMemoryProbe(int argc, char** argv);

}  // namespace lockmere::bench
