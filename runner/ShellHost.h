#pragma once

// What tells the two shell programs apart: their window and their version.
struct ShellProgram {
    const char* name;   // for messages
    const char* title;  // window title
    int width;          // logical pixels
    int height;
    const char* version;  // product version "<version>+<build>"
    bool excludeFromCapture;
};

// Opens the program's window at (100, 100), loads the application module data/app.so from the
// program's own folder, hands it the arguments after the program name and runs the event
// loop. 1 when the module cannot be loaded or its entry point fails to start.
int runShellHost(int argc, char** argv, const ShellProgram& program);
