#pragma once

// Screenshots of screens (the `*Screenshots*` tests, disabled by default): PNGs go to
// $LOCKMERE_SHOTS_DIR, else to shots/ in the build folder.

#include "tests/support/ManualAnimations.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>

namespace lockmere::test {

inline QString shotsDir() {
    QString dir = qEnvironmentVariable("LOCKMERE_SHOTS_DIR");
    if (dir.isEmpty())
        dir = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../shots"));
    QDir().mkpath(dir);
    return dir;
}

// Brings the screen to rest for a picture: queued layout and updates run, and the running
// animations (fades, shakes, slides) are stepped to their end on a manual animation clock, so
// the picture is the same on a busy machine as on an idle one.
inline void settleForShot() {
    drainEvents();
    {
        ManualAnimations animations;
        animations.advance(std::chrono::seconds(2));
    }
    drainEvents();
}

// Settles the screen, then saves `widget` as <name>.png.
inline void saveShot(QWidget* widget, const QString& name) {
    settleForShot();
    const QString path = QDir(shotsDir()).filePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(widget->grab().save(path)) << path.toStdString();
}

}  // namespace lockmere::test
