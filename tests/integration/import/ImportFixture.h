/*
 * Gives import tests an unlocked vault service that already holds one entry, "Vorhanden", along
 * with helpers that write import files and stand in for the password dialogs.
 */
#pragma once

// An unlocked vault (minimum KDF) in a temporary vault folder, and files to import.

#include "app/integration/import/ImportPipeline.h"
#include "tests/core/vault/VaultFixtures.h"

#include <QFile>

namespace lockmere::test {

class ImportFixture : public VaultServiceTest {
protected:
    void SetUp() override {
        VaultServiceTest::SetUp();
        installVaults({{makeRecord(QStringLiteral("default"), true),
                        personalFile(kVaultPassword, dataWithTitles({QStringLiteral("Vorhanden")}))}});
        runTask(service->initialize());
        runTask(service->unlockWithPassword(kVaultPassword));
        ASSERT_TRUE(service->isUnlockedWithData());
    }

    // The file is closed when `file` goes out of scope, so the bytes are written out before a
    // caller uses the path.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QStringList vaultTitles() const { return titlesOf(*service->data()); }

    static QCoro::Task<std::optional<QString>> answer(std::optional<QString> password) { co_return password; }
    // The prompt gives the same answer however often it is called; nullopt stands for a cancelled
    // dialog. `asked` must outlive the prompt.
    static ImportPipeline::PasswordPrompt answering(std::optional<QString> password, int* asked = nullptr) {
        return [password, asked] {
            if (asked)
                ++*asked;
            return answer(password);
        };
    }

    static inline const QString kVaultPassword = QStringLiteral("vault-passwort");
};

}  // namespace lockmere::test
