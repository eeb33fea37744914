#pragma once

namespace lockmere::bench {

// `--first-frame-probe <Xvfb framebuffer file> <runs> <cores> <lockmere program> [<peer program>]`:
// on the X display in DISPLAY (an Xvfb started with -fbdir, whose screen is the file), starts
// each program `runs` times in turn, pinned to `cores` ("4,5"), and times from the start to the
// window being mapped and to its first painted frame (the window shows more than one colour).
// Lockmere opens a home of its own with a vault (its unlock screen); the peer gets a KeePass
// database of its own as its argument (its unlock view). Prints the medians beside the limits
// (first frame within 100 ms of the mapping; start to first frame at most 0.6 of the peer's).
// Returns 1 when a limit is missed.
int runFirstFrameProbe(int argc, char** argv);

}  // namespace lockmere::bench
