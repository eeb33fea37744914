/*
 * Searches the application's top-level widgets for the agreed object name and, if none carries it,
 * builds a parentless, still hidden window under that name, which later calls then find.
 */
#include "app/shell/startup/HostWindow.h"

#include <QApplication>
#include <QWidget>

namespace lockmere {

QWidget* HostWindow::mainWindow() {
    const QString name = QString::fromLatin1(kObjectName);
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name)
            return widget;
    }
    auto* window = new QWidget;
    window->setObjectName(name);
    window->setWindowTitle(QStringLiteral("Lockmere"));
    window->move(100, 100);
    window->resize(480, 800);
    return window;
}

}  // namespace lockmere
