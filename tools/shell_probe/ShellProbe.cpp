// Stand-in of the application module: prints the program's version, its main window's title,
// position and size and the arguments it was handed, one "key=value" per line, then quits.

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

extern "C" __attribute__((visibility("default"))) int lockmere_app_main(int argc, char** argv) {
    QWidget* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("lockmereMainWindow"))
            window = widget;
    }
    std::printf("version=%s\n", qUtf8Printable(QCoreApplication::applicationVersion()));
    if (window) {
        std::printf("title=%s\n", qUtf8Printable(window->windowTitle()));
        std::printf("geometry=%d,%d %dx%d\n", window->x(), window->y(), window->width(), window->height());
    }
    QString arguments;
    for (int i = 0; i < argc; ++i)
        arguments += (i ? QStringLiteral("|") : QString()) + QString::fromLocal8Bit(argv[i]);
    std::printf("arguments=%s\n", qUtf8Printable(arguments));
    std::fflush(stdout);
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    return 0;
}
