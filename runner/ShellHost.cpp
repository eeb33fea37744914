#include "runner/ShellHost.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QLibrary>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#include <sys/resource.h>
#endif

namespace {

// The module's entry point; it receives the arguments after the program name.
using AppMain = int (*)(int argc, char** argv);
constexpr char kEntryPoint[] = "lockmere_app_main";
// The module finds the window it attaches to by this name.
constexpr char kMainWindowName[] = "lockmereMainWindow";

}  // namespace

int runShellHost(int argc, char** argv, const ShellProgram& program) {
#ifdef Q_OS_LINUX
    // Before anything is decrypted: a crash must not write the process's memory to a core file.
    // The module repeats this; here it also covers the toolkit's start.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
    QApplication application(argc, argv);
    // The module reads its own version from the program that runs it.
    QCoreApplication::setApplicationVersion(QString::fromLatin1(program.version));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/runner/lockmere.png")));

    QWidget window;
    window.setObjectName(QString::fromLatin1(kMainWindowName));
    window.setWindowTitle(QString::fromUtf8(program.title));
    window.move(100, 100);
    window.resize(program.width, program.height);
#ifdef Q_OS_WIN
    // Keep the window's content out of screenshots and screen sharing.
    if (program.excludeFromCapture)
        SetWindowDisplayAffinity(reinterpret_cast<HWND>(window.winId()), 0x11);
#endif

    // Resolved from the program's own folder, never from the current directory.
    const QString modulePath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app.so"));
    QLibrary module(modulePath);
    const auto entry = reinterpret_cast<AppMain>(module.resolve(kEntryPoint));
    if (!entry) {
        std::fprintf(stderr, "%s: cannot load %s: %s\n", program.name, qUtf8Printable(modulePath),
                     qUtf8Printable(module.errorString()));
        return 1;
    }
    if (const int result = entry(argc - 1, argv + 1); result != 0)
        return result;

    // Shown with the first frame; the module may hide it again (start in the tray).
    QTimer::singleShot(0, &window, [&window] { window.show(); });
    return application.exec();
}
