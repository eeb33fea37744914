#pragma once

// Screenshots of screens (the `*Screenshots*` tests, disabled by default): PNGs go to
// $LOCKMERE_SHOTS_DIR, else to shots/ in the build folder.

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace lockmere::test {

inline QString shotsDir() {
    QString dir = qEnvironmentVariable("LOCKMERE_SHOTS_DIR");
    if (dir.isEmpty())
        dir = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../shots"));
    QDir().mkpath(dir);
    return dir;
}

// Lets the widget settle (layout, animations) for `settleMs`, then saves it as <name>.png.
inline void saveShot(QWidget* widget, const QString& name, int settleMs = 80) {
    processEventsFor(settleMs);
    const QString path = QDir(shotsDir()).filePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
}

}  // namespace lockmere::test
