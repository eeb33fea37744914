// The shell program `lockmere`: hosts the password manager's application module.

#include "runner/ShellHost.h"

int main(int argc, char** argv) {
    return runShellHost(argc, argv, ShellProgram{"lockmere", "Lockmere", 480, 800, LOCKMERE_PRODUCT_VERSION, true});
}
