/*
 * Points the shared Environment at a folder inside a temporary directory, and at a clock that
 * reads nowMs, before a test body runs. The folder is not created here, so a test starts without
 * one. The byte helpers go round the storage code, which lets a test plant damaged content and
 * compare what is really on disk.
 */
#pragma once

#include "app/core/model/VaultFile.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/time/Clock.h"
#include "app/platform/Environment.h"
#include "tests/support/Overrides.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lockmere::test {

// A fresh vault folder per test, and a fixed clock that tests may move.
class StorageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp.isValid());
        folder = temp.path() + QStringLiteral("/Documents/Lockmere");
        Environment::current().vaultFolder = folder;
        // The field is read at each call, so assigning nowMs moves the time at once.
        Environment::current().clock = [this] { return nowMs; };
    }

    QString path(const QString& name) const { return folder + QLatin1Char('/') + name; }

    static QByteArray readBytes(const QString& file) {
        QFile f(file);
        // A marker instead of empty bytes: a file that cannot be opened must not compare equal to
        // an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    static void writeBytes(const QString& file, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QStringList entries() const {
        // Hidden files and folders count too, sorted by name, so comparing with an exact list also
        // exposes leftovers.
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }

    static VaultFile sampleFile(const QString& data) {
        VaultFile file;
        file.encryption.iv = QStringLiteral("AAAAAAAAAAAAAAAA");
        file.encryption.tag = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAA==");
        file.data = data.toLatin1();
        file.sync.lastModified = 1714563910123;
        return file;
    }

    QTemporaryDir temp;
    QString folder;
    qint64 nowMs = 1714563910123;  // 2024-05-01
};

}  // namespace lockmere::test
