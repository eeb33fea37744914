// The application module's one exported entry point, which the shell program resolves in
// data/app.so after loading it.

#include "app/platform/Environment.h"
#include "app/platform/ProcessHardening.h"
#include "app/shell/startup/StartUp.h"

#include <QStringList>
#include <QtGlobal>

#include <memory>

// `argc`/`argv` are the command-line arguments after the program name; of them the module takes
// only a link (what the desktop passes when a "lockmere:" link is opened).
extern "C" Q_DECL_EXPORT int lockmere_app_main(int argc, char** argv) {
    lockmere::disableCoreDumps();
    // The program's one environment: the real platform services, each made on first use.
    lockmere::Environment::install(std::make_shared<lockmere::Environment>());
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return lockmere::appMain(arguments);
}
