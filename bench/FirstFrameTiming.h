#pragma once

#include <string>
#include <vector>

namespace lockmere::bench {

// One start of a program on an X display, timed from the outside.
struct FirstFrameTimes {
    double mappedMs = -1;   // start to the program's window being mapped
    double paintedMs = -1;  // start to the first frame in which the window shows more than one colour
    int exitCode = -1;      // when the program ended on its own before painting
};

// Starts `argv` with `env` pinned to `cores`, watches the display in DISPLAY for the program's
// first top-level window of at least 200 x 200 pixels and reads the screen from the Xvfb
// framebuffer file `framebuffer` (polled every half millisecond: no request reaches the X
// server). Ends the program once it has painted, or after 30 s (what did not happen stays -1).
FirstFrameTimes timeFirstFrame(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                               const std::vector<int>& cores, const std::string& framebuffer);

}  // namespace lockmere::bench
