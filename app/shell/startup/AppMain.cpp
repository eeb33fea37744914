// The application module's one exported entry point, which the shell program resolves in
// data/app.so after loading it.

#include "app/platform/ProcessHardening.h"
#include "app/shell/startup/StartUp.h"

#include <QtGlobal>

// `argc`/`argv` are the command-line arguments after the program name; the module ignores them.
extern "C" Q_DECL_EXPORT int lockmere_app_main(int argc, char** argv) {
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    lockmere::disableCoreDumps();
    return lockmere::appMain();
}
