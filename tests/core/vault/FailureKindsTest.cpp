// Every core failure carries the kind that callers decide by; the message text decides nothing.

#include "tests/core/vault/VaultFixtures.h"

#include "app/core/errors/ErrorKindOf.h"
#include "app/core/errors/VaultFailures.h"
#include "app/platform/network/TransportErrors.h"

#include <QFile>

#include <functional>

using namespace lockmere;
using namespace lockmere::test;

namespace {

// The kind of what `operation` throws; a run that does not fail is a test failure.
ErrorKind kindThrownBy(const std::function<void()>& operation, const char* name) {
    // Takes the kind inside the handler, through the base class, so that errors from outside the
    // program get a kind too.
    try {
        operation();
    } catch (const std::exception& e) {
        return errorKindOf(e);
    }
    // This failure does not end the test, so the remaining cases still run. It is needed besides
    // the return value because one case expects the kind unknown, which would otherwise match.
    ADD_FAILURE() << name << " did not fail";
    return ErrorKind::unknown;
}

}  // namespace

class FailureKinds : public VaultServiceTest {};

// No vault is installed, so the service from the fixture stays locked and finds no vault file; the
// cases on locking and on the missing file rely on that.
TEST_F(FailureKinds, EachCoreFailureCarriesItsKind) {
    const SecureBytes key = randomBytes32();
    const SecureBytes otherKey = randomBytes32();
    const EncryptedBlob blob = encryptString(QStringLiteral("geheim"), key);
    const EncryptedBlob wrapped = wrapKey(randomBytes32(), key);
    const QString brokenPath = folder.path() + QStringLiteral("/broken.json");
    const QString emptyPath = folder.path() + QStringLiteral("/empty.json");
    {
        // The block closes both files, flushing their content, before the cases read them. The
        // second is created but gets no bytes, so it counts as corrupt rather than missing.
        QFile broken(brokenPath);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("{not json");
        QFile empty(emptyPath);
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    QFile blocker(folder.path() + QStringLiteral("/file"));  // a file where a folder is needed
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    struct Case {
        const char* name;
        std::function<void()> operation;
        ErrorKind kind;
    };
    // The lambdas hold references to the locals above and run only in the loop below. The bad
    // base64 case keeps the real iv and tag, so only the key text is wrong. Both sync errors have
    // the same message, so the status alone separates 413 from 404. The foreign error borrows the
    // text of the locked error and must still be unknown.
    const Case cases[] = {
        {"decrypt with another key", [&] { decryptString(blob, otherKey); }, ErrorKind::wrongPassword},
        {"unwrap with another key", [&] { unwrapKey(wrapped, otherKey); }, ErrorKind::wrongPassword},
        {"unwrap of bad base64", [&] { unwrapKey(QStringLiteral("%%"), wrapped.iv, wrapped.tag, key); },
         ErrorKind::corrupt},
        {"read malformed vault file", [&] { readVaultFile(brokenPath); }, ErrorKind::corrupt},
        {"read empty vault file", [&] { readVaultFile(emptyPath); }, ErrorKind::corrupt},
        {"write below a file", [&] { writeVaultFileNoBackup(blocker.fileName() + QStringLiteral("/v.json"), "{}"); },
         ErrorKind::storage},
        {"path of a bad vault id", [&] { vaultFilePath(QStringLiteral("../x")); }, ErrorKind::invalid},
        {"save while locked", [&] { service->updateSettings(VaultSettings::create()); }, ErrorKind::locked},
        {"add entry while locked", [&] { runTask(service->addEntry(VaultEntry::create({.title = "A"}))); },
         ErrorKind::locked},
        {"unlock without a vault file", [&] { runTask(service->unlockWithPassword(QStringLiteral("geheim"))); },
         ErrorKind::notFound},
        {"socket failure", [] { throw SocketException(QStringLiteral("x")); }, ErrorKind::network},
        {"sync API 413", [] { throw SyncApiException(QStringLiteral("x"), 413); }, ErrorKind::tooLarge},
        {"sync API 404", [] { throw SyncApiException(QStringLiteral("x"), 404); }, ErrorKind::notFound},
        {"foreign error", [] { throw std::runtime_error("Tresor ist gesperrt."); }, ErrorKind::unknown},
    };
    // Names are compared instead of enum values so that a failure prints readable kinds.
    for (const Case& c : cases)
        EXPECT_EQ(enumName(kindThrownBy(c.operation, c.name)), enumName(c.kind)) << c.name;
}

TEST_F(FailureKinds, WrongPasswordAtUnlockIsTheWrongPasswordKind) {
    installVaults({{makeRecord("default", true), personalFile("geheim", dataWithTitles({"A"}))}});
    runTask(service->initialize());
    // A handler is used because the test has to inspect the kind; an exception of another type
    // would escape and fail the test.
    try {
        runTask(service->unlockWithPassword(QStringLiteral("falsch")));
        ADD_FAILURE() << "unlock did not fail";
    } catch (const LockmereException& e) {
        EXPECT_EQ(e.errorKind(), ErrorKind::wrongPassword) << e.toString().toStdString();
    }
    // A failed attempt leaves the service able to unlock. This must come before the update, which
    // would otherwise fail as locked instead of reaching the search for the entry.
    runTask(service->unlockWithPassword(QStringLiteral("geheim")));
    try {
        runTask(service->updateEntry(VaultEntry::create({.id = QString("unknown"), .title = "X"})));
        ADD_FAILURE() << "update did not fail";
    } catch (const LockmereException& e) {
        EXPECT_EQ(e.errorKind(), ErrorKind::notFound);
    }
    // The printed form puts the exception's type name before the message.
    EXPECT_EQ(vaultLockedError().toString(), QStringLiteral("VaultServiceException: Tresor ist gesperrt."));
}
