/*
 * Checks the start folder of file dialogs by pointing HOME at a temporary folder, first without
 * and then with a Documents folder in it.
 */
#include "app/ui/dialogs/FileDialog.h"
#include "tests/support/Overrides.h"

#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace lockmere {
namespace {

// Started from any folder, a file dialog opens in the documents folder, or in the home folder
// when there is none.
TEST(FileDialogTest, OpensInTheDocumentsFolderElseAtHome) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Restores the environment even when an ASSERT leaves the test early. A null value means the
    // variable was unset, which differs from empty.
    const test::OnExit restore{[&] {
        qputenv("HOME", oldHome);
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    }};
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toLocal8Bit());  // no user-dirs file
    // Otherwise a dialog that merely opened in the current folder would pass too.
    ASSERT_NE(QDir::currentPath(), home.path());

    EXPECT_EQ(fileDialogStartFolder(), home.path());
    std::unique_ptr<QFileDialog> dialog(newFileDialog(nullptr, QStringLiteral("Öffnen")));
    EXPECT_EQ(dialog->directory().absolutePath(), home.path());

    // The same process must notice the new folder, so the answer may not be cached.
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Documents")));
    const QString documents = home.filePath(QStringLiteral("Documents"));
    EXPECT_EQ(fileDialogStartFolder(), documents);
    dialog.reset(newFileDialog(nullptr));
    EXPECT_EQ(dialog->directory().absolutePath(), documents);
}

}  // namespace
}  // namespace lockmere
