// The shell program `tandrel_installer`: hosts the installer application's module, whatever
// module is placed in its own data folder.

#include "runner/ShellHost.h"

int main(int argc, char** argv) {
    return runShellHost(
        argc, argv,
        ShellProgram{"tandrel_installer", "Tandrel Installer", 700, 520, TANDREL_INSTALLER_PRODUCT_VERSION, false});
}
