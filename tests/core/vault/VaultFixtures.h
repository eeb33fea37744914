#pragma once

// Vault files of every form, a temporary vault folder and key derivers that tests can hold
// back, for the vault service tests. All key derivation uses the minimum parameters.

#include "app/core/crypto/CryptoHelpers.h"
#include "app/core/crypto/KeyDerivation.h"
#include "app/core/crypto/Wipe.h"
#include "app/core/model/VaultData.h"
#include "app/core/model/VaultFile.h"
#include "app/core/storage/VaultFiles.h"
#include "app/core/storage/VaultPaths.h"
#include "app/core/storage/VaultRecord.h"
#include "app/core/storage/VaultRegistry.h"
#include "app/core/vault/Completion.h"
#include "app/core/vault/KeyDeriver.h"
#include "app/core/vault/VaultFileBuilder.h"
#include "app/core/vault/VaultOpener.h"
#include "app/core/vault/VaultService.h"
#include "app/platform/Environment.h"
#include "app/platform/Platform.h"
#include "app/platform/fakes/MemoryPreferences.h"
#include "app/platform/fakes/MemoryProtectedStore.h"
#include "tests/support/Overrides.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace lockmere::test {

inline KdfParams minimumKdf() {
    KdfParams kdf;
    kdf.memory = 16384;
    kdf.iterations = 1;
    kdf.parallelism = 1;
    kdf.salt = newSaltBase64();
    return kdf;
}

inline VaultData dataWithTitles(const QStringList& titles) {
    VaultData data = VaultData::create();
    for (const QString& title : titles)
        data.entries.append(VaultEntry::create({.title = title, .password = QStringLiteral("pw-") + title}));
    return data;
}

inline QStringList titlesOf(const VaultData& data) {
    QStringList titles;
    for (const VaultEntry& entry : data.entries)
        titles.append(entry.title);
    return titles;
}

// Personal file: payload under a random vault key, wrapped under the password's key.
inline VaultFile personalFile(const QString& password, const VaultData& data, const KdfParams& kdf = minimumKdf()) {
    const SecureBytes masterKey = deriveKeyNow(password, kdf);
    const SecureBytes vaultKey = randomBytes32();
    // The plaintext is wiped like the program's own (memory tests look for the passwords).
    QString plain = data.encode();
    VaultFile file = buildWrappedVaultFile(plain, vaultKey, masterKey, kdf, QStringLiteral("fixture"), 1000);
    wipe(plain);
    return file;
}

// Legacy file: payload directly under the password's key, no slot.
inline VaultFile legacyFile(const QString& password, const VaultData& data, const KdfParams& kdf = minimumKdf()) {
    const SecureBytes masterKey = deriveKeyNow(password, kdf);
    const QString plaintext = data.encode();
    const EncryptedBlob blob = encryptString(plaintext, masterKey);
    VaultFile file;
    file.version = 1;
    file.kdf = kdf;
    file.encryption = EncryptionInfo{QStringLiteral("aes-256-gcm"), blob.iv, blob.tag};
    file.data = blob.ciphertext.toLatin1();
    file.sync = SyncMeta{1000, QStringLiteral("fixture"), sha256Base64(plaintext)};
    return file;
}

struct TestMember {
    QString userId;
    QString password;
};

// Shared file (version 2): one slot per member, each under that member's own password.
inline VaultFile sharedFile(const std::vector<TestMember>& members, const VaultData& data) {
    const SecureBytes vaultKey = randomBytes32();
    const QString plaintext = data.encode();
    const EncryptedBlob blob = encryptString(plaintext, vaultKey);
    VaultFile file;
    file.version = 2;
    file.shared = true;
    file.encryption = EncryptionInfo{QStringLiteral("aes-256-gcm"), blob.iv, blob.tag};
    file.data = blob.ciphertext.toLatin1();
    file.sync = SyncMeta{1000, QStringLiteral("fixture"), sha256Base64(plaintext)};
    VaultMembers memberSlots;
    for (const TestMember& member : members) {
        const KdfParams kdf = minimumKdf();
        const EncryptedBlob wrapped = wrapKey(vaultKey, deriveKeyNow(member.password, kdf));
        memberSlots.insertOrAssign(member.userId,
                                   VaultMember{member.userId + QStringLiteral("@example.org"), VaultMemberRole::editor,
                                               wrapped.ciphertext, wrapped.iv, wrapped.tag, kdf});
    }
    file.members = memberSlots;
    return file;
}

// Decrypts a file as stored on disk with the password of its personal slot (or legacy payload).
inline VaultData decryptWithPassword(const VaultFile& file, const QString& password) {
    const SecureBytes key = deriveKeyNow(password, *file.kdf);
    return openFileWithKey(file, key, std::nullopt).data;
}

inline VaultRecord makeRecord(const QString& id, bool isDefault = false, std::optional<QString> userId = std::nullopt) {
    VaultRecord record;
    record.id = id;
    record.name = QStringLiteral("Tresor ") + id;
    record.createdAt = QDateTime::currentDateTime();
    record.isDefault = isDefault;
    record.userId = std::move(userId);
    return record;
}

// Holds key derivations back: the first `passThrough` calls run at once, later ones wait until
// released (or, with `onlySalt`, only derivations under that salt wait). Derivation itself is the
// real Argon2id on the calling thread.
class GatedDeriver {
public:
    explicit GatedDeriver(int passThrough, std::optional<QString> onlySalt = std::nullopt)
        : state_(std::make_shared<State>()) {
        state_->passThrough = passThrough;
        state_->onlySalt = std::move(onlySalt);
    }

    KeyDeriver deriver() const {
        auto state = state_;
        return [state](QString password, KdfParams kdf) { return run(state, std::move(password), std::move(kdf)); };
    }
    int calls() const { return state_->calls; }
    int waiting() const {
        int count = 0;
        for (const auto& gate : state_->gates)
            count += gate->isDone() ? 0 : 1;
        return count;
    }
    void releaseAll() {
        for (const auto& gate : state_->gates)
            gate->complete();
    }
    // Releases the derivation that started waiting as the `index`-th (0 = first).
    void release(std::size_t index) { state_->gates.at(index)->complete(); }

private:
    struct State {
        int calls = 0;
        int passThrough = 0;
        std::optional<QString> onlySalt;
        std::vector<std::shared_ptr<Completion>> gates;
    };
    static QCoro::Task<SecureBytes> run(std::shared_ptr<State> state, QString password, KdfParams kdf) {
        const int index = state->calls++;
        const bool waits = state->onlySalt ? kdf.salt == *state->onlySalt : index >= state->passThrough;
        if (waits) {
            auto gate = std::make_shared<Completion>();
            state->gates.push_back(gate);
            co_await *gate;
        }
        co_return deriveKeyNow(password, kdf);
    }
    std::shared_ptr<State> state_;
};

// A fresh vault folder, in-memory platform stores and a service.
class VaultServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        Environment::current().vaultFolder = folder.path() + QStringLiteral("/Lockmere");
        preferences = std::make_shared<MemoryPreferences>();
        protectedStore = std::make_shared<MemoryProtectedStore>();
        Environment::current().preferences = preferences;
        Environment::current().protectedStore = protectedStore;
        service = newService();
    }

    // A service whose new key slots use the minimum KDF parameters (as every fixture file does).
    static std::unique_ptr<VaultService> newService() {
        auto created = std::make_unique<VaultService>();
        created->setNewKdfParams(minimumKdf);
        return created;
    }

    void TearDown() override {
        service.reset();
        drainEvents();
    }

    // Writes the files and the registry (records in the given order) for the service to find.
    void installVaults(const std::vector<std::pair<VaultRecord, VaultFile>>& vaults) {
        QList<VaultRecord> records;
        for (const auto& [record, file] : vaults) {
            writeVaultFile(vaultFilePath(record.id), file);
            records.append(record);
        }
        runTask(VaultRegistry::save(records));
    }

    VaultFile fileOnDisk(const QString& id) { return *readVaultFile(vaultFilePath(id)); }

    // Installs `vaults`, starts the service and unlocks with `password`; the background unlock of
    // the other vaults has ended when this returns.
    void installAndUnlock(const std::vector<std::pair<VaultRecord, VaultFile>>& vaults,
                          const QString& password = QStringLiteral("geheim")) {
        installVaults(vaults);
        runTask(service->initialize());
        runTask(service->unlockWithPassword(password));
        runTask(service->waitForBackgroundUnlock());
    }

    // The service's registry row `id`; a test failure when it has none.
    VaultRecord record(const QString& id) const {
        for (const VaultRecord& r : service->records())
            if (r.id == id)
                return r;
        ADD_FAILURE() << "no record " << id.toStdString();
        return makeRecord(id);
    }

    QTemporaryDir folder;
    std::shared_ptr<MemoryPreferences> preferences;
    std::shared_ptr<MemoryProtectedStore> protectedStore;
    std::unique_ptr<VaultService> service;
};

}  // namespace lockmere::test
